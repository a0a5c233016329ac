#pragma once
// Counts the private copies of databases this process takes while watched:
// each snapshot is a new folder in the process's snapshot folder, which
// inotify reports. The process folder is made by the first snapshot, so
// something must have been listed before the watch starts.

#include <urlcache/sqlite/snapshot_folder.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <string>

namespace quillet::test_support {

class SnapshotWatch {
public:
    SnapshotWatch()
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const std::string folder
            = urlcache::snapshotBaseFolder() + "/snapshot-" + std::to_string(static_cast<long>(::getpid()));
        // Removals are watched too: inotify merges a new event into the one
        // before it when both are the same, as two creations of a reused name would be.
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_DELETE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    SnapshotWatch(const SnapshotWatch &) = delete;
    SnapshotWatch &operator=(const SnapshotWatch &) = delete;
    ~SnapshotWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isWatching() const { return m_fd >= 0; }

    // The snapshots taken since the watch began or since the last call.
    int snapshotsTaken()
    {
        int count = 0;
        alignas(inotify_event) std::array<char, 4096> buffer {};
        ssize_t length = 0;
        while (m_fd >= 0 && (length = ::read(m_fd, buffer.data(), buffer.size())) > 0) {
            for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
                if ((event->mask & IN_CREATE) != 0 && (event->mask & IN_ISDIR) != 0)
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int m_fd;
};

} // namespace quillet::test_support
