#pragma once
// A generated home for the command line: one Chromium and one Firefox
// profile written by the project's generators, plus a way to run the real
// quillet-cache program on it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

namespace clitest {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QList<QByteArray> lines() const
    {
        QList<QByteArray> result = out.split('\n');
        if (!result.isEmpty() && result.back().isEmpty())
            result.pop_back();
        return result;
    }
};

// The environment a run gets: only what it needs, HOME (when given), a
// temporary folder of its own, and no per-user or system-wide registration
// but the one beside the program; `extra` added.
QProcessEnvironment cliEnvironment(
    const QString &home, const QString &tempDir, const QProcessEnvironment &extra = QProcessEnvironment());

// Runs the built program with `arguments` in cliEnvironment().
CliRun runCli(const QStringList &arguments, const QString &home, const QString &tempDir,
    const QString &program = QStringLiteral(QUILLET_CACHE_PATH),
    const QProcessEnvironment &extra = QProcessEnvironment());

// How many entries of each kind a generated profile holds.
struct ProfileCounts {
    std::uint64_t cacheEntries = 0;
    std::uint64_t cookies = 0;
    std::uint64_t history = 0;
};

// A home with a generated Chromium and Firefox profile, in a temporary folder.
class GeneratedHome {
public:
    // Small profiles: Chromium 6 cache entries, 4 cookies and 5 visited
    // addresses; Firefox 5, 3 and 4.
    GeneratedHome();
    GeneratedHome(const ProfileCounts &chromium, const ProfileCounts &firefox);
    QString path() const { return m_dir.path(); }
    QString temp() const { return m_temp.path(); }
    // The Chromium user-data folder (holds SingletonLock).
    QString chromiumUserData() const { return path() + QStringLiteral("/.config/chromium"); }
    // Adds a Firefox cookie whose name holds `name`, with whatever characters
    // it has; on `host` and `path` when given, else on those of the first cookie.
    void addFirefoxCookie(const QByteArray &name, const QByteArray &host = {}, const QByteArray &path = {}) const;
    // Adds the cookie `name` of 127.0.0.1, path "/", to both profiles once per
    // copy, as the browsers write them: to Firefox once per origin-attributes
    // suffix of `firefox`, to Chromium over https once per top-level site of
    // `chromium` ("" for the unpartitioned one).
    void addCookieCopies(
        const QByteArray &name, const QList<QByteArray> &firefox, const QList<QByteArray> &chromium) const;

    CliRun run(const QStringList &arguments) const { return runCli(arguments, path(), temp()); }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_temp;
};

} // namespace clitest
