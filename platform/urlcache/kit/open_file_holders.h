#pragma once
// Whether another live process of a user holds files of a store open.
//
// Browsers guard their profiles with a lock file; Electron, QtWebEngine and
// WebKitGTK applications do not. For those a store is "in use" exactly while a
// live process of the same user has one of its files open, which /proc shows:
// every /proc/<pid>/fd/<n> is a link to the open file's path.

#include <chrono>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillet::urlcache {

// True when a process other than this one, running as `owner`, holds open a
// file that is one of `paths` or lies under one of them (paths are folders or
// files; links in them are resolved first, as /proc reports resolved paths).
// Paths that do not exist are ignored.
bool heldOpenByOtherProcess(const std::vector<std::string> &paths, uid_t owner);

// The same question asked for many stores at once (one deletion asks it of
// every store without a lock): /proc is read on the first question only and
// the answers come from what it showed then, for at most `maxAge`; reading
// /proc once per store would cost a full walk of every process each time.
class OpenFileTable {
public:
    explicit OpenFileTable(uid_t owner, std::chrono::milliseconds maxAge = std::chrono::milliseconds(500));

    // As heldOpenByOtherProcess(paths, owner).
    bool heldOpenByOtherProcess(const std::vector<std::string> &paths);

private:
    std::mutex m_lock; // the stores of one discovery may be asked from several threads
    uid_t m_owner;
    std::chrono::milliseconds m_maxAge;
    std::chrono::steady_clock::time_point m_readAt {};
    bool m_read = false;
    std::vector<std::string> m_open; // resolved paths held open by other processes, sorted
};

} // namespace quillet::urlcache
