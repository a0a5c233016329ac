/*
 * Drives the installed firefox-esr in two steps. createFirefoxProfile registers a profile in a
 * home and waits for that short run to end; FirefoxProcess then opens a URL in a profile chosen by
 * name and keeps the browser running until stop() or destruction. Both take their environment from
 * firefoxEnvironment, so a profile made in one home is found again when the same home is passed to
 * the second step. Failures to create or start throw, while a slow shutdown is only reported by
 * the result of stop().
 */
#pragma once
// A headless firefox-esr with its own HOME, run for one step of a test and
// stopped the way a session ends (SIGTERM lets Firefox shut down in order).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <stdexcept>
#include <string>

namespace quillet::test_support {

inline QString firefoxExecutable()
{
    return QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
}

inline QProcessEnvironment firefoxEnvironment(const std::string &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The XDG variables would take precedence over HOME and lead Firefox out of the test's home; a
    // proxy setting could send the page requests elsewhere.
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY",
             "MOZ_NO_REMOTE", "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy" })
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    // Runs that were killed can count as startup crashes, after which Firefox may offer safe mode
    // instead of loading the page.
    env.insert(QStringLiteral("MOZ_DISABLE_AUTO_SAFE_MODE"), QStringLiteral("1"));
    return env;
}

// Registers a new profile named `name` in the home's profiles.ini and returns
// its folder.
inline std::string createFirefoxProfile(const std::string &home, const QString &name)
{
    QProcess create;
    create.setProcessEnvironment(firefoxEnvironment(home));
    create.start(firefoxExecutable(),
        { QStringLiteral("-headless"), QStringLiteral("-no-remote"), QStringLiteral("-CreateProfile"), name });
    // waitForFinished is also false when the program never started, so a missing firefox-esr ends
    // here just like a run of more than 60 s.
    if (!create.waitForFinished(60000) || create.exitCode() != 0)
        throw std::runtime_error("firefox-esr -CreateProfile failed");
    const QDir root(QString::fromStdString(home + "/.config/mozilla/firefox"));
    // Firefox puts a random prefix before the name, so "work" is found as something like
    // "ab12cd34.work". Creating the same name twice in one home gives two matches and throws.
    const QStringList found = root.entryList({ QStringLiteral("*.") + name }, QDir::Dirs);
    if (found.size() != 1)
        throw std::runtime_error("the new profile was not found");
    return root.filePath(found.front()).toStdString();
}

class FirefoxProcess {
public:
    FirefoxProcess(const std::string &home, const QString &profile, const std::string &url)
    {
        m_process.setProcessEnvironment(firefoxEnvironment(home));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Append keeps the output of earlier runs in the same home.
        m_process.setStandardOutputFile(QString::fromStdString(home + "/firefox-output.log"), QIODevice::Append);
        m_process.start(firefoxExecutable(),
            { QStringLiteral("-headless"), QStringLiteral("-no-remote"), QStringLiteral("-P"), profile,
                QString::fromStdString(url) });
        if (!m_process.waitForStarted(30000))
            throw std::runtime_error("firefox-esr did not start");
    }
    ~FirefoxProcess() { stop(); }
    FirefoxProcess(const FirefoxProcess &) = delete;
    FirefoxProcess &operator=(const FirefoxProcess &) = delete;

    // Asks Firefox to quit; kills it when it takes longer than 30 s.
    bool stop()
    {
        // Lets the destructor follow an explicit stop(). After a kill the first call gives false
        // but a second one gives true, so the first result is the one to check.
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        if (m_process.waitForFinished(30000))
            return true;
        m_process.kill();
        m_process.waitForFinished(10000);
        return false;
    }
    // Zero once the process has ended, so a test has to read it before stop().
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

} // namespace quillet::test_support
