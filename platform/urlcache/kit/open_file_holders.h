#pragma once
// Whether another live process of a user holds files of a store open.
//
// Browsers guard their profiles with a lock file; Electron, QtWebEngine and
// WebKitGTK applications do not. For those a store is "in use" exactly while a
// live process of the same user has one of its files open, which /proc shows:
// every /proc/<pid>/fd/<n> is a link to the open file's path.

#include <chrono>
#include <map>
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

// The same question asked again and again: every deletion of a series asks
// it of its store, and one walk of every process costs far more than the
// deletion itself. The table reads every process of the owner at the first
// question and again once that reading is `fullReadingAge` old. In between,
// each question lists /proc (names only) and reads the processes started
// since (an application that starts is always seen before anything is
// deleted), and reads again those that held a file of the store (one that
// closes them is seen at once); processes gone are dropped. Only a process
// that was running already and opens a store file later waits for the next
// full reading. An age of 0 reads every process for every question.
class OpenFileTable {
public:
    explicit OpenFileTable(uid_t owner, std::chrono::milliseconds fullReadingAge = std::chrono::milliseconds(500));

    // As heldOpenByOtherProcess(paths, owner).
    bool heldOpenByOtherProcess(const std::vector<std::string> &paths);

private:
    struct Process {
        ino_t identity = 0; // its /proc entry's: a pid used again is another process
        bool read = false; // of the owner, its open files read
    };

    void readEverything();
    void catchUp();
    void readProcess(int procFd, pid_t pid);
    void forget(pid_t pid);
    std::vector<pid_t> holdersUnder(const std::vector<std::string> &roots) const;

    std::mutex m_lock; // the stores of one discovery may be asked from several threads
    uid_t m_owner;
    std::chrono::milliseconds m_fullReadingAge;
    std::chrono::steady_clock::time_point m_readAt {};
    bool m_read = false;
    std::map<pid_t, Process> m_processes;
    std::multimap<std::string, pid_t> m_open; // resolved paths held open by other processes
};

} // namespace quillet::urlcache
