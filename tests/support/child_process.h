#pragma once
// A program the browser tests start (the test site, a browser), in a process
// group of its own so that it can be paused, stopped and, if need be, killed
// with every helper process it started, and nothing else.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quillet::test_support {

class ChildProcess {
public:
    // Starts `argv` with `environment` added to (or replacing in) ours; output goes to `logPath`.
    ChildProcess(const std::vector<std::string> &argv, const std::map<std::string, std::string> &environment,
        const std::string &logPath);
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess(); // kills the group if it still runs

    bool isStarted() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Sends `signal` to the whole group.
    void signalGroup(int signal) const;
    // Waits for the main process to end; false on timeout. Gives its exit status.
    bool waitFor(std::chrono::milliseconds timeout, int *status = nullptr);
    // Waits until no process of the group is left (helpers outlive the main
    // process a moment, holding their files); false on timeout.
    bool waitForGroup(std::chrono::milliseconds timeout) const;

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// The id of a process that has ended and been reaped: a lock naming it names
// no live process.
pid_t deadPid();

} // namespace quillet::test_support
