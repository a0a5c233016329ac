#include "parent_lock.h"

#include <urlcache/kit/process_liveness.h>
#include <urlcache/kit/unique_fd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

namespace quillet::urlcache::firefox {

namespace {

bool isLocalAddress(const std::string &address)
{
    in_addr wanted {};
    if (::inet_pton(AF_INET, address.c_str(), &wanted) != 1)
        return false;
    if ((ntohl(wanted.s_addr) >> 24) == 127)
        return true;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs *a = list; a != nullptr && !found; a = a->ifa_next) {
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET) {
            sockaddr_in address4 {};
            std::memcpy(&address4, a->ifa_addr, sizeof address4);
            found = address4.sin_addr.s_addr == wanted.s_addr;
        }
    }
    ::freeifaddrs(list);
    return found;
}

// Where POSIX locks cannot be tested (some network file systems), the "lock"
// link "<IPv4>:+<pid>" decides: stale when it names this machine and a process
// that is gone.
ProfileLock stateFromLockLink(const std::string &profileDir)
{
    char target[256];
    const ssize_t length = ::readlink((profileDir + "/lock").c_str(), target, sizeof target - 1);
    if (length < 0)
        return errno == ENOENT ? ProfileLock::Free : ProfileLock::Held;
    const std::string_view link(target, static_cast<std::size_t>(length));
    const std::size_t separator = link.rfind(":+");
    if (separator == std::string_view::npos)
        return ProfileLock::Held;
    const std::string_view pidText = link.substr(separator + 2);
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (ec != std::errc() || end != pidText.data() + pidText.size() || pid <= 0)
        return ProfileLock::Held;
    if (!isLocalAddress(std::string(link.substr(0, separator))))
        return ProfileLock::Held;
    return processState(static_cast<pid_t>(pid)) == ProcessState::Gone ? ProfileLock::Free : ProfileLock::Held;
}

} // namespace

ProfileLock profileLockState(const std::string &profileDir)
{
    const std::string lockPath = profileDir + "/.parentlock";
    // Read-only is enough for F_GETLK and keeps this test from ever writing.
    const UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT ? ProfileLock::Free : ProfileLock::Held;
    // Firefox's lock is a plain file; anything else there proves nothing, and
    // a profile we cannot judge is left alone.
    struct stat st { };
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ProfileLock::Held;
    struct flock query { };
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = 0;
    query.l_len = 0;
    if (::fcntl(fd.get(), F_GETLK, &query) != 0)
        return stateFromLockLink(profileDir);
    return query.l_type == F_UNLCK ? ProfileLock::Free : ProfileLock::Held;
}

} // namespace quillet::urlcache::firefox
