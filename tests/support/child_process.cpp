/*
 * Starts a program in its own process group and later signals, waits for and reaps it. The
 * constructor builds the argument and environment arrays, forks and records the child's id; a
 * failed fork leaves that id negative, and the other methods then do nothing. Signals go to the
 * group, while waitFor reaps only the main process and remembers that it did. The destructor asks
 * politely first and then kills whatever is left of the group.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace quillet::test_support {

ChildProcess::ChildProcess(const std::vector<std::string> &argv, const std::map<std::string, std::string> &environment,
    const std::string &logPath)
{
    // Everything the child needs is prepared before fork.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    std::map<std::string, std::string> merged;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Splits at the first equals sign, so A=b=c gives the name A and the value b=c.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto &[name, value] : environment) {
        // An empty value removes the variable from the child's environment instead of setting it
        // to nothing.
        if (value.empty())
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto &[name, value] : merged)
        envText.push_back(name + '=' + value);
    // Pointers are taken only once envText is complete, since a growing vector moves its strings
    // and would leave them dangling.
    std::vector<char *> env;
    for (std::string &text : envText)
        env.push_back(text.data());
    env.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        if (null >= 0)
            ::dup2(null, 0);
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    if (pid > 0)
        ::setpgid(pid, pid); // also from here, so the group exists before we signal it
    m_pid = pid;
}

ChildProcess::~ChildProcess()
{
    if (m_pid <= 0)
        return;
    if (!m_reaped) {
        // A stopped process does not act on SIGTERM until it is continued.
        signalGroup(SIGCONT);
        signalGroup(SIGTERM);
        if (!waitFor(std::chrono::seconds(5))) {
            signalGroup(SIGKILL);
            waitFor(std::chrono::seconds(5));
        }
    }
    // Helpers of the group that outlived the main process.
    ::kill(-m_pid, SIGKILL);
}

bool ChildProcess::waitForGroup(std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Signal 0 delivers nothing and only tests that the group exists. An ended but unreaped main
    // process still counts as a member, so call waitFor first.
    while (m_pid > 0 && ::kill(-m_pid, 0) == 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void ChildProcess::signalGroup(int signal) const
{
    // After a failed start m_pid is -1, and negating it would aim the signal at process 1.
    if (m_pid > 0)
        ::kill(-m_pid, signal);
}

pid_t deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

bool ChildProcess::waitFor(std::chrono::milliseconds timeout, int *status)
{
    // Once reaped, further calls return true at once and leave status untouched.
    if (m_pid <= 0 || m_reaped)
        return m_reaped;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(m_pid, &raw, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            // This is the raw wait status, to be read with WIFEXITED and WEXITSTATUS: on Linux,
            // exit code 3 arrives as 768.
            if (status != nullptr)
                *status = raw;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace quillet::test_support
