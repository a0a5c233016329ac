#pragma once
// A child process that holds one file open, as a running application holds
// its stores open, until told to end.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quillet::test_support {

// A child process that opens one file and keeps it open until told to end;
// with `user`, it then runs as that user (a process of the home's owner, seen
// by root).
class FileHolder {
public:
    explicit FileHolder(const std::string &path, uid_t user = static_cast<uid_t>(-1))
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_quit) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            const bool became = user == static_cast<uid_t>(-1) || ::setuid(user) == 0;
            char byte = fd >= 0 && became ? 'y' : 'n';
            (void)::write(ready[1], &byte, 1);
            (void)::read(m_quit[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        (void)::read(ready[0], &byte, 1);
        m_opened = byte == 'y';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~FileHolder() { stop(); }
    bool opened() const { return m_opened; }
    void stop()
    {
        if (m_pid <= 0)
            return;
        (void)::write(m_quit[1], "q", 1);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_quit[0]);
        ::close(m_quit[1]);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_quit[2] = { -1, -1 };
    bool m_opened = false;
};

} // namespace quillet::test_support
