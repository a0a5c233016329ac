/*
 * Tells whether another process of a given user holds a file open under some paths, by reading the
 * descriptor links in /proc. The paths are resolved first, then compared with the link targets.
 * The free function scans /proc afresh for each question and stops at the first match.
 * OpenFileTable answers from a kept table of open paths and pids: it reads everything when the
 * table is too old, and otherwise catches up with the process list and looks again at the holders
 * found. Its public query takes the lock; the other methods take none and count on the caller
 * holding it.
 */
#include "open_file_holders.h"

#include "folder_entries.h"
#include "paths.h"
#include "unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace quillet::urlcache {

namespace {

// /proc also lists names such as "self" and "meminfo"; "123" passes here, while those and an empty
// name do not.
bool isPid(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Calls `visit` with the path of every file a process holds open, until it returns true.
template <typename Visit> bool anyOpenFileOf(int procFd, const char *pid, Visit &&visit)
{
    const std::string fdPath = std::string(pid) + "/fd";
    const UniqueFd fdFolder(::openat(procFd, fdPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdFolder.isValid())
        return false; // gone meanwhile, or not ours to look at
    FolderListing listing(fdFolder.get());
    std::array<char, PATH_MAX> target {};
    while (const dirent *entry = listing.next()) {
        const ssize_t length = ::readlinkat(fdFolder.get(), entry->d_name, target.data(), target.size());
        // A target that fills the whole buffer may have been cut short, so it is skipped rather
        // than compared as a wrong path.
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            continue;
        const std::string_view open(target.data(), static_cast<size_t>(length));
        if (open.empty() || open.front() != '/')
            continue; // pipes, sockets, anonymous inodes
        if (visit(open))
            return true;
    }
    return false;
}

// Calls `visit` with every file that another live process of `owner` holds
// open, until it returns true; returns whether it did.
template <typename Visit> bool anyOpenFileOfOthers(uid_t owner, Visit &&visit)
{
    const UniqueFd procFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.isValid())
        return false;
    FolderListing proc(procFd.get());
    const std::string self = std::to_string(::getpid());
    while (const dirent *entry = proc.next()) {
        if (!isPid(entry->d_name) || self == entry->d_name)
            continue;
        struct stat st { };
        if (::fstatat(procFd.get(), entry->d_name, &st, 0) != 0 || st.st_uid != owner)
            continue;
        if (anyOpenFileOf(procFd.get(), entry->d_name, visit))
            return true;
    }
    return false;
}

// The kernel reports open files by their resolved paths, so a root still containing a link would
// match none of them. Paths that do not resolve are dropped.
std::vector<std::string> resolvedRoots(const std::vector<std::string> &paths)
{
    std::vector<std::string> roots;
    for (const std::string &path : paths) {
        std::string real = realPathOf(path);
        if (!real.empty())
            roots.push_back(std::move(real));
    }
    return roots;
}

} // namespace

bool heldOpenByOtherProcess(const std::vector<std::string> &paths, uid_t owner)
{
    const std::vector<std::string> roots = resolvedRoots(paths);
    if (roots.empty())
        return false;
    return anyOpenFileOfOthers(owner, [&](std::string_view open) {
        for (const std::string &root : roots) {
            if (isWithinFolder(open, root))
                return true;
        }
        return false;
    });
}

OpenFileTable::OpenFileTable(uid_t owner, std::chrono::milliseconds fullReadingAge)
    : m_owner(owner)
    , m_fullReadingAge(fullReadingAge)
{
}

void OpenFileTable::forget(pid_t pid)
{
    // The table is ordered by path, not by pid, so this goes through all of it.
    std::erase_if(m_open, [pid](const auto &held) { return held.second == pid; });
}

void OpenFileTable::readProcess(int procFd, pid_t pid)
{
    const std::string name = std::to_string(pid);
    anyOpenFileOf(procFd, name.c_str(), [&](std::string_view open) {
        m_open.emplace(std::string(open), pid);
        // Returning false keeps the scan going through the last descriptor; true would end it
        // after one.
        return false;
    });
}

void OpenFileTable::readEverything()
{
    // With no process known, catchUp() takes each one as new and reads it; clearing only the open
    // files would leave known processes unread.
    m_processes.clear();
    m_open.clear();
    catchUp();
}

// Brings the table up to the processes there are now: those gone are
// dropped, those started since are read.
void OpenFileTable::catchUp()
{
    const UniqueFd procFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procFd.isValid())
        return;
    const pid_t self = ::getpid();
    std::map<pid_t, Process> now;
    FolderListing proc(procFd.get());
    while (const dirent *entry = proc.next()) {
        if (!isPid(entry->d_name))
            continue;
        const auto pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid == self)
            continue;
        const auto known = m_processes.find(pid);
        // A pid can be reused, so the inode number of its /proc entry must match too. A process
        // that matches is not read again, and files it opened since enter the table at the next
        // full reading.
        if (known != m_processes.end() && known->second.identity == entry->d_ino) {
            now.emplace(pid, known->second);
            continue;
        }
        // Processes of other users are recorded as well, unread, so the next pass skips them
        // without another stat.
        Process process { entry->d_ino, false };
        struct stat st { };
        if (::fstatat(procFd.get(), entry->d_name, &st, 0) == 0 && st.st_uid == m_owner) {
            process.read = true;
            if (known != m_processes.end())
                forget(pid);
            readProcess(procFd.get(), pid);
        }
        now.emplace(pid, process);
    }
    for (const auto &[pid, process] : m_processes) {
        const auto still = now.find(pid);
        if (process.read && (still == now.end() || still->second.identity != process.identity))
            forget(pid);
    }
    m_processes = std::move(now);
}

std::vector<pid_t> OpenFileTable::holdersUnder(const std::vector<std::string> &roots) const
{
    std::vector<pid_t> holders;
    // The paths under a root sort right after it.
    for (const std::string &root : roots) {
        for (auto it = m_open.lower_bound(root); it != m_open.end() && it->first.compare(0, root.size(), root) == 0;
             ++it) {
            // A shared prefix is not enough: for the root "/a/cache", "/a/cache-old/x" sorts
            // before "/a/cache/x" and must be passed over without ending the loop.
            if (isWithinFolder(it->first, root))
                holders.push_back(it->second);
        }
    }
    return holders;
}

bool OpenFileTable::heldOpenByOtherProcess(const std::vector<std::string> &paths)
{
    const std::vector<std::string> roots = resolvedRoots(paths);
    if (roots.empty())
        return false;
    const std::lock_guard guard(m_lock);
    const auto now = std::chrono::steady_clock::now();
    // The age counts from the start of the last full reading, and catching up does not renew it.
    // With an age of 2000 ms, a call after 1999 ms catches up and one after 2000 ms reads
    // everything.
    if (!m_read || now - m_readAt >= m_fullReadingAge) {
        readEverything();
        m_read = true;
        m_readAt = now;
        return !holdersUnder(roots).empty();
    }
    catchUp();
    // A holder seen before may have closed the file since: it is read again.
    std::vector<pid_t> holders = holdersUnder(roots);
    if (holders.empty())
        return false;
    const UniqueFd procFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // One process may hold several matching files, and unique() removes only neighbours: 42, 7, 42
    // becomes 7, 42, so each holder is read once.
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (const pid_t pid : holders) {
        forget(pid);
        if (procFd.isValid())
            readProcess(procFd.get(), pid);
    }
    return !holdersUnder(roots).empty();
}

} // namespace quillet::urlcache
