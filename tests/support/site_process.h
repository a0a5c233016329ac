#pragma once
// The loopback test site (tests/browser/site_server.py) run for one test, with
// its request log and the bodies it served under /content/.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillet::test_support {

class SiteProcess {
public:
    SiteProcess(const std::string &folder, int lifetimeSeconds)
        : m_log(folder + "/requests.log")
        , m_portFile(folder + "/port")
        , m_served(folder + "/served")
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            throw std::runtime_error("python3 is missing");
        m_process.setProgram(python);
        m_process.setArguments(
            { QStringLiteral(QUILLET_SITE_SERVER), QStringLiteral("--log"), QString::fromStdString(m_log),
                QStringLiteral("--port-file"), QString::fromStdString(m_portFile), QStringLiteral("--lifetime"),
                QString::number(lifetimeSeconds), QStringLiteral("--served"), QString::fromStdString(m_served) });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("the site server did not start");
        for (int i = 0; i < 100 && m_port == 0; ++i) {
            QFile file(QString::fromStdString(m_portFile));
            if (file.open(QIODevice::ReadOnly))
                m_port = file.readAll().trimmed().toInt();
            else
                QThread::msleep(100);
        }
        if (m_port == 0)
            throw std::runtime_error("the site server did not tell its port");
    }
    ~SiteProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    SiteProcess(const SiteProcess &) = delete;
    SiteProcess &operator=(const SiteProcess &) = delete;

    int port() const { return m_port; }
    const std::string &logPath() const { return m_log; }
    std::string origin(const char *host = "127.0.0.1") const
    {
        return std::string("http://") + host + ":" + std::to_string(m_port);
    }

    // Every address a browser caches while it shows "/" and "/page2": the
    // pages, their images and script, and the page framed from localhost.
    std::vector<std::string> cacheablePages() const
    {
        const std::string site = origin();
        const std::string framing = origin("localhost");
        return { site + "/", site + "/page2", site + "/img/a.png", site + "/img/b.png", site + "/img/c.png",
            site + "/js/app.js", framing + "/frame", framing + "/img/framed.png" };
    }

    // What "/content/page.html" brings into a browser's cache: the page, its
    // image, its script and its gzip-coded style sheet.
    std::vector<std::string> contentPaths() const
    {
        return { "/content/page.html", "/content/photo.png", "/content/lib.js", "/content/style.css" };
    }
    // The body the site served for `path` under /content/, decoded; empty
    // when it served none.
    QByteArray servedBody(const std::string &path) const
    {
        QFile file(QString::fromStdString(m_served + path.substr(path.rfind('/'))));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The log's lines: "<method> <path> <status> <range or ->".
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        QFile file(QString::fromStdString(m_log));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    lines.push_back(line.toStdString());
            }
        }
        return lines;
    }
    std::size_t countRequests(const std::string &path) const { return countRequestsSince(0, path); }
    // GET requests for `path` from log line `from` on.
    std::size_t countRequestsSince(std::size_t from, const std::string &path) const
    {
        const std::vector<std::string> lines = requests();
        std::size_t n = 0;
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].starts_with("GET " + path + " "))
                ++n;
        }
        return n;
    }
    // Waits, at most `timeout`, until `path` was requested `count` times.
    bool waitForRequests(const std::string &path, std::size_t count, std::chrono::seconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (countRequests(path) >= count)
                return true;
            QThread::msleep(200);
        }
        return false;
    }

private:
    std::string m_log;
    std::string m_portFile;
    std::string m_served;
    QProcess m_process;
    int m_port = 0;
};

} // namespace quillet::test_support
