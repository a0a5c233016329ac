#include "process_liveness.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace quillet::urlcache {

ProcessState processState(pid_t pid)
{
    if (pid <= 0)
        return ProcessState::Gone;
    // Signal 0 checks existence and permission only; EPERM still means it exists.
    if (::kill(pid, 0) == 0)
        return ProcessState::Running;
    return errno == ESRCH ? ProcessState::Gone : ProcessState::Running;
}

std::string localHostName()
{
    std::array<char, 256> name {};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return std::string(name.data());
}

} // namespace quillet::urlcache
