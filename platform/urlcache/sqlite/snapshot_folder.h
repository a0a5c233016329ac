#pragma once
// The private folders that hold database snapshots. Snapshots are copies of
// private data, so none may outlive the program that made it:
//  - they live in the user's runtime folder ($XDG_RUNTIME_DIR, a per-user
//    tmpfs) when there is one, else in a 0700 folder of ours in the temp folder;
//  - each process keeps them under "snapshot-<pid>", removed at normal exit
//    and on SIGINT, SIGTERM and SIGHUP (the handler only unlinks and removes
//    folders whose names it knows beforehand, then lets the signal do what it
//    did before);
//  - the first snapshot of a process sweeps this user's folders whose process is gone.

#include <sys/types.h>

#include <memory>
#include <string>

namespace quillet::urlcache {

class SnapshotFolder {
public:
    // The name of the copied database inside the folder; SQLite adds its
    // "-wal", "-journal" and "-shm" beside it.
    static constexpr const char *kDatabaseName = "database";

    // A new empty folder; null (logged) when no private place can be made.
    static std::unique_ptr<SnapshotFolder> create();

    SnapshotFolder(const SnapshotFolder &) = delete;
    SnapshotFolder &operator=(const SnapshotFolder &) = delete;
    ~SnapshotFolder(); // removes the folder and what is in it

    const std::string &path() const { return m_path; }

private:
    SnapshotFolder(int slot, std::string path, pid_t pid)
        : m_slot(slot)
        , m_path(std::move(path))
        , m_pid(pid)
    {
    }

    int m_slot;
    std::string m_path;
    pid_t m_pid; // the process that made it
};

// The folder that holds the per-process snapshot folders of this user; empty
// when there is no private place for them.
std::string snapshotBaseFolder();

// Removes this user's snapshot folders whose creating process is gone.
void sweepStaleSnapshotFolders();

} // namespace quillet::urlcache
