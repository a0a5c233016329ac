/*
 * Decides whether a browser may be using a folder, leaning towards yes: a lock that cannot be read
 * or understood counts as held. The lock link is asked first, and open files are looked at only
 * when it shows no use and there are folders to check.
 */
#include "singleton_lock.h"

#include <urlcache/kit/open_file_holders.h>
#include <urlcache/kit/process_liveness.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>

namespace quillet::urlcache::chromium {

bool isChromiumUserDataInUse(const std::string &userDataDir)
{
    std::array<char, 512> target {};
    const std::string lockPath = userDataDir + "/SingletonLock";
    // readlink adds no terminating zero, so the text is bounded by the returned length.
    const ssize_t length = ::readlink(lockPath.c_str(), target.data(), target.size() - 1);
    if (length < 0)
        return errno != ENOENT; // anything but "no lock" is taken as held: we only refuse to write
    const std::string_view text(target.data(), static_cast<std::size_t>(length));
    // The host name may itself hold '-', the pid never does.
    const std::size_t dash = text.rfind('-');
    // The link "my-host-1234" splits into "my-host" and 1234; one without a dash or a host name
    // counts as held.
    if (dash == std::string_view::npos || dash == 0)
        return true;
    const std::string_view host = text.substr(0, dash);
    const std::string_view pidText = text.substr(dash + 1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // The whole text must be a positive number, so "12x" or an empty pid counts as held.
    if (error != std::errc() || end != pidText.data() + pidText.size() || pid <= 0)
        return true;
    // A pid from another machine says nothing about processes here, so this comes before the
    // process check.
    if (host != localHostName())
        return true;
    return processState(pid) == ProcessState::Running;
}

bool isChromiumStoreInUse(const ChromiumStoreLock &lock)
{
    if (isChromiumUserDataInUse(lock.userDataDir))
        return true;
    if (lock.heldFolders.empty())
        return false;
    return lock.openFiles ? lock.openFiles->heldOpenByOtherProcess(lock.heldFolders)
                          : heldOpenByOtherProcess(lock.heldFolders, lock.owner);
}

} // namespace quillet::urlcache::chromium
