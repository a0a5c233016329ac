#pragma once
// A child process that holds a POSIX write lock on a file, the way a running
// Firefox holds <profile>/.parentlock, until the object goes away.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace quillet::test_support {

class LockHolder {
public:
    explicit LockHolder(const std::string &path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork");
        if (m_pid == 0) {
            // Only async-signal-safe calls from here on.
            ::close(ready[0]);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
            struct flock lock { };
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char status = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &status, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char status = 'n';
        const bool told = ::read(ready[0], &status, 1) == 1;
        ::close(ready[0]);
        if (!told || status != 'y') {
            stop();
            throw std::runtime_error("the child could not take the lock");
        }
    }
    ~LockHolder() { stop(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    pid_t pid() const { return m_pid; }

private:
    void stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    pid_t m_pid = -1;
};

} // namespace quillet::test_support
