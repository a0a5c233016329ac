#include "snapshot_folder.h"

#include <urlcache/kit/folder_entries.h>
#include <urlcache/kit/process_liveness.h>
#include <urlcache/kit/safe_open.h>

#include <QDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quillet::urlcache {

namespace {

constexpr int kSlots = 256;
constexpr std::string_view kProcessFolderPrefix = "snapshot-";
// Every file SQLite may leave beside a snapshot's database.
constexpr std::array<const char *, 4> kSnapshotFiles
    = { "database", "database-wal", "database-journal", "database-shm" };
constexpr std::array<int, 3> kCleanedSignals = { SIGINT, SIGTERM, SIGHUP };

// What the signal handler needs, kept in plain memory that is set up before
// the handler is installed and is never destroyed (a handler or an exit
// function may run after every other object is gone). This is the one piece
// of process-wide state here: a signal handler cannot be handed anything.
struct ProcessFolder {
    char path[PATH_MAX]; // "<base>/snapshot-<pid>", empty until the first snapshot
    std::atomic<pid_t> pid; // the process that made it; a forked child makes its own
    std::atomic<bool> used[kSlots];
    struct sigaction previous[kCleanedSignals.size()];
    bool handlersInstalled;
};
ProcessFolder g_folder {};

std::mutex &setupLock()
{
    static std::mutex lock;
    return lock;
}

// Writes the decimal digits of `value` and a NUL; safe in a signal handler.
void formatSlot(int value, char (&out)[12])
{
    const auto [end, error] = std::to_chars(out, out + sizeof out - 1, value);
    *(error == std::errc() ? end : out) = '\0';
}

// Removes the files of one slot and its folder. Only calls that are safe in a
// signal handler.
void removeSlot(int processFd, int slot)
{
    char name[12];
    formatSlot(slot, name);
    const int fd = ::openat(processFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (const char *file : kSnapshotFiles)
            ::unlinkat(fd, file, 0);
        ::close(fd);
    }
    ::unlinkat(processFd, name, AT_REMOVEDIR);
}

// Removes every snapshot of this process and its folder; safe in a signal handler.
void removeEverySnapshot()
{
    if (g_folder.pid.load() != ::getpid() || g_folder.path[0] == '\0')
        return;
    const int fd = ::open(g_folder.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (g_folder.used[slot].load())
                removeSlot(fd, slot);
        }
        ::close(fd);
    }
    ::rmdir(g_folder.path);
}

void onSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    removeEverySnapshot();
    for (std::size_t i = 0; i < kCleanedSignals.size(); ++i) {
        if (kCleanedSignals[i] != signal)
            continue;
        const struct sigaction &previous = g_folder.previous[i];
        if ((previous.sa_flags & SA_SIGINFO) != 0) {
            if (previous.sa_sigaction != nullptr)
                previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler == SIG_DFL) {
            // The signal is blocked while this runs: raised again with its
            // default action, it ends the process as soon as we return.
            ::sigaction(signal, &previous, nullptr);
            ::raise(signal);
        } else if (previous.sa_handler != SIG_IGN) {
            previous.sa_handler(signal);
        }
    }
    errno = savedErrno;
}

// At exit, and when the library is unloaded before that: the copies go, and
// the signals get back the handlers they had, which stay valid.
void onExit()
{
    removeEverySnapshot();
    if (!g_folder.handlersInstalled)
        return;
    for (std::size_t i = 0; i < kCleanedSignals.size(); ++i) {
        struct sigaction current { };
        if (::sigaction(kCleanedSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0
            && current.sa_sigaction == onSignal)
            ::sigaction(kCleanedSignals[i], &g_folder.previous[i], nullptr);
    }
}

void installCleanup()
{
    if (g_folder.handlersInstalled)
        return; // a forked child keeps its parent's handlers, which check the pid
    g_folder.handlersInstalled = true;
    for (std::size_t i = 0; i < kCleanedSignals.size(); ++i) {
        struct sigaction previous { };
        if (::sigaction(kCleanedSignals[i], nullptr, &previous) != 0)
            continue;
        // A signal the process ignores ends nothing.
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        g_folder.previous[i] = previous;
        struct sigaction ours { };
        ours.sa_sigaction = onSignal;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        ::sigaction(kCleanedSignals[i], &ours, nullptr);
    }
    std::atexit(onExit);
}

// Removes a folder of ours and what it holds (two levels at most), never
// following a link.
void removeTree(int parentFd, const char *name, int depth = 0)
{
    const UniqueFd folder(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.isValid()) {
        FolderListing listing(folder.get());
        while (const dirent *item = listing.next()) {
            if (::unlinkat(folder.get(), item->d_name, 0) != 0 && errno == EISDIR && depth < 2)
                removeTree(folder.get(), item->d_name, depth + 1);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// A folder of ours that nobody else may enter: made when missing; refused
// when it is a link, someone else's, or open to others and not ours to close.
bool ensurePrivateFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

bool isPrivateRuntimeFolder(const char *path)
{
    struct stat st { };
    return path != nullptr && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Sets up this process's folder on its first snapshot (again after a fork).
bool ensureProcessFolder()
{
    const std::lock_guard guard(setupLock());
    const pid_t self = ::getpid();
    if (g_folder.pid.load() == self && g_folder.path[0] != '\0') {
        // A signal passed on to the host's own handler may have removed it.
        return ::mkdir(g_folder.path, 0700) == 0 || errno == EEXIST;
    }
    const std::string base = snapshotBaseFolder();
    if (base.empty()) {
        logSkipped("snapshots", "there is no private folder for them");
        return false;
    }
    sweepStaleSnapshotFolders();
    const std::string path = base + '/' + std::string(kProcessFolderPrefix) + std::to_string(self);
    if (path.size() >= sizeof g_folder.path)
        return false;
    // A folder with our pid can only be a dead process's: start it afresh.
    removeTree(AT_FDCWD, path.c_str());
    if (::mkdir(path.c_str(), 0700) != 0)
        return false;
    for (std::atomic<bool> &slot : g_folder.used)
        slot.store(false);
    std::memcpy(g_folder.path, path.c_str(), path.size() + 1);
    g_folder.pid.store(self);
    installCleanup();
    return true;
}

} // namespace

std::string snapshotBaseFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isPrivateRuntimeFolder(runtime)) {
        std::string folder = std::string(runtime) + "/quillet";
        if (ensurePrivateFolder(folder))
            return folder;
    }
    const std::string folder = QDir::tempPath().toStdString() + "/quillet-" + std::to_string(::geteuid());
    return ensurePrivateFolder(folder) ? folder : std::string();
}

void sweepStaleSnapshotFolders()
{
    const std::string base = snapshotBaseFolder();
    if (base.empty())
        return;
    const UniqueFd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return;
    std::vector<std::string> stale;
    FolderListing listing(folder.get());
    while (const dirent *item = listing.next()) {
        const std::string_view name = item->d_name;
        if (!name.starts_with(kProcessFolderPrefix))
            continue;
        const std::string_view digits = name.substr(kProcessFolderPrefix.size());
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0 || pid == ::getpid())
            continue;
        if (processState(pid) == ProcessState::Gone)
            stale.emplace_back(name);
    }
    for (const std::string &name : stale)
        removeTree(folder.get(), name.c_str());
}

std::unique_ptr<SnapshotFolder> SnapshotFolder::create()
{
    if (!ensureProcessFolder())
        return nullptr;
    for (int slot = 0; slot < kSlots; ++slot) {
        bool free = false;
        if (!g_folder.used[slot].compare_exchange_strong(free, true))
            continue;
        char name[12];
        formatSlot(slot, name);
        std::string path = std::string(g_folder.path) + '/' + name;
        if (::mkdir(path.c_str(), 0700) != 0) {
            g_folder.used[slot].store(false);
            logSkipped(path, "the snapshot folder could not be made");
            return nullptr;
        }
        return std::unique_ptr<SnapshotFolder>(new SnapshotFolder(slot, std::move(path), ::getpid()));
    }
    logSkipped("snapshots", "too many open at once");
    return nullptr;
}

SnapshotFolder::~SnapshotFolder()
{
    // A forked child holds copies of its parent's objects: the folder is not its own.
    if (m_pid != ::getpid())
        return;
    removeTree(AT_FDCWD, m_path.c_str());
    g_folder.used[m_slot].store(false);
}

} // namespace quillet::urlcache
