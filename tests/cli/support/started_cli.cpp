/*
 * Starts the program with posix_spawn, leaves it running, and lets the caller follow what it
 * prints. Standard output goes to a file; standard error goes to a file or through a
 * pseudo-terminal into m_shown, which grows with each read and is not cleared. Both waitForShown()
 * overloads and wait() take terminal output through readTerminal(), so nothing is collected
 * between calls. wait() reaps the program and resets m_pid, which tells the destructor that there
 * is nothing left to kill.
 */
#include "started_cli.h"

#include "cli_home.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace clitest {

namespace {

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

StartedCli::StartedCli(const QStringList &arguments, const QString &home, const QString &temp, ErrorTo errorTo)
    : m_temp(temp)
{
    std::vector<std::string> strings { QUILLET_CACHE_PATH };
    for (const QString &argument : arguments)
        strings.push_back(argument.toStdString());
    std::vector<std::string> environment;
    for (const QString &variable : cliEnvironment(home, temp).toStringList())
        environment.push_back(variable.toStdString());
    std::vector<char *> argv;
    std::vector<char *> envp;
    // Pointers are taken only once both vectors are complete: a later push_back could move the
    // strings and leave argv or envp pointing at freed memory.
    for (std::string &text : strings)
        argv.push_back(text.data());
    for (std::string &text : environment)
        envp.push_back(text.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int terminalSide = -1;
    if (errorTo == ErrorTo::Terminal) {
        // Not the program's controlling terminal: it only writes there, and
        // closing it sends no hang-up. Neither side is left open in the program
        // but its standard error.
        if (::openpty(&m_terminal, &terminalSide, nullptr, nullptr, nullptr) != 0)
            return;
        ::fcntl(m_terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminalSide, F_SETFD, FD_CLOEXEC);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (temp + "/stdout").toStdString();
    const std::string err = (temp + "/stderr").toStdString();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The duplicate at descriptor 2 does not inherit close-on-exec, so it stays open in the
    // program while the original terminal descriptors close.
    if (terminalSide >= 0)
        posix_spawn_file_actions_adddup2(&actions, terminalSide, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (terminalSide >= 0)
        ::close(terminalSide); // the master reads to its end once the program's side closes
}

StartedCli::~StartedCli()
{
    // The test for a positive pid matters, because kill() with -1 would signal every process the
    // user may signal. waitpid() also reaps a program that has already ended.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal >= 0)
        ::close(m_terminal);
}

bool StartedCli::readTerminal(int timeoutMs)
{
    if (m_terminal < 0)
        return false;
    pollfd ready { m_terminal, POLLIN, 0 };
    // On a timeout or an interrupted poll, revents is still 0 and the result is true, so callers
    // keep trying. A hang-up sets revents and goes on to read(), which collects any output still
    // waiting.
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return ready.revents == 0; // nothing yet: more may come
    char buffer[4096];
    const ssize_t size = ::read(m_terminal, buffer, sizeof buffer);
    if (size <= 0)
        return false; // EIO: the program's side is closed
    m_shown.append(buffer, size);
    return true;
}

bool StartedCli::waitForShown(const QByteArray &text)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The whole text is searched each time, so a match may be split between two reads or date from
    // before this call. With ErrorTo::File there is no terminal, and missing text gives false at
    // once.
    while (!m_shown.contains(text)) {
        if (std::chrono::steady_clock::now() >= until || !readTerminal(1000))
            return false;
    }
    return true;
}

bool StartedCli::waitForShown(const QRegularExpression &pattern)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pattern.match(QString::fromUtf8(m_shown)).hasMatch()) {
        if (std::chrono::steady_clock::now() >= until || !readTerminal(1000))
            return false;
    }
    return true;
}

int StartedCli::wait()
{
    // Drained before waitpid(), since a program blocked on a full terminal buffer would never
    // exit. Without a terminal the loop ends at once.
    while (readTerminal(-1)) { }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

QByteArray StartedCli::out() const
{
    return fileText(m_temp + "/stdout");
}

QByteArray StartedCli::err() const
{
    return m_terminal >= 0 ? m_shown : fileText(m_temp + "/stderr");
}

} // namespace clitest
