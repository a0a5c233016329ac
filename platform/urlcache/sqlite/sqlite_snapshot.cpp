#include "sqlite_snapshot.h"

#include "snapshot_folder.h"
#include <urlcache/kit/clock.h>
#include <urlcache/kit/file_io.h>
#include <urlcache/kit/link_rule.h>
#include <urlcache/kit/paths.h>
#include <urlcache/kit/safe_open.h>
#include <urlcache/kit/unique_fd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace quillet::urlcache {

namespace {

using SnapshotFailure = Failure<SnapshotError>;

constexpr int kCopyAttempts = 5;
// Far above the largest history a browser keeps; a larger file is not copied
// (the copy would fill the runtime folder, which lives in memory).
constexpr std::uint64_t kMaxCopiedSize = 1ULL << 30;
// Files not written for this long before a copy count as standing still.
constexpr std::int64_t kQuietNs = 2000000000;

// SQLite keeps at most one of these beside a database; copying whichever exist
// shows the copy exactly what SQLite would find beside the original.
constexpr std::array<const char *, 2> kCompanionSuffixes = { "-wal", "-journal" };

struct FileState {
    bool exists = false;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    ino_t inode = 0;
    bool regular = false;
    bool operator==(const FileState &) const = default;
};

FileState stateOf(const std::string &path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return { true, st.st_size, nanoseconds(st.st_mtim), st.st_ino, S_ISREG(st.st_mode) };
}

// Copies one regular file byte for byte, at most kMaxCopiedSize bytes.
// Returns false when the source vanished, is no regular file, grew past the
// cap, or a read or write failed.
bool copyFile(const HomeContext &home, const std::string &from, const std::string &to)
{
    const UniqueFd in = openFileUnderRule(home, from);
    if (!in.isValid())
        return false;
    const UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    // copy_file_range lets the kernel move the bytes; plain reads are the fallback
    // for file systems that refuse it.
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        total += static_cast<std::uint64_t>(copied);
        if (total > kMaxCopiedSize)
            return false;
    }
    total = 0;
    if (::lseek(in.get(), 0, SEEK_SET) != 0 || ::ftruncate(out.get(), 0) != 0 || ::lseek(out.get(), 0, SEEK_SET) != 0)
        return false;
    std::array<char, 1 << 16> buffer {};
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        total += static_cast<std::uint64_t>(got);
        if (total > kMaxCopiedSize)
            return false;
        if (!writeFully(out.get(), std::as_bytes(std::span(buffer.data(), static_cast<std::size_t>(got)))))
            return false;
    }
}

} // namespace

SqliteSnapshot::SqliteSnapshot(std::unique_ptr<SnapshotFolder> folder, std::string originalPath)
    : m_folder(std::move(folder))
    , m_originalPath(std::move(originalPath))
{
}

SqliteSnapshot::~SqliteSnapshot()
{
    m_database.reset(); // close before the folder goes
}

Result<std::unique_ptr<SqliteSnapshot>, SnapshotError> SqliteSnapshot::take(
    const HomeContext &home, const std::string &databasePath, std::string_view checkedTable)
{
    // SQLite keeps the journal files beside the file that a link to the
    // database leads to, so that is where they are copied from.
    const std::string companionBase = realPathOrSame(databasePath);
    std::array<std::string, 1 + kCompanionSuffixes.size()> sources { databasePath };
    for (std::size_t i = 0; i < kCompanionSuffixes.size(); ++i)
        sources[i + 1] = companionBase + kCompanionSuffixes[i];

    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));

        const std::int64_t copyStartNs = wallClockNs();
        std::array<FileState, sources.size()> before {};
        for (std::size_t i = 0; i < sources.size(); ++i)
            before[i] = stateOf(sources[i]);
        if (!before[0].exists)
            return SnapshotFailure { SnapshotError::Missing, "no such database: " + databasePath };
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (before[i].exists && !before[i].regular) {
                logSkipped(sources[i], "not a regular file; the database is not copied");
                return SnapshotFailure { SnapshotError::Refused, sources[i] + " is not a regular file" };
            }
            if (before[i].exists && !followsLinkRule(home, sources[i]))
                return SnapshotFailure { SnapshotError::Refused,
                    sources[i] + " is reached through a link to another user's file" };
            if (static_cast<std::uint64_t>(before[i].size) > kMaxCopiedSize) {
                logSkipped(sources[i], "too large to copy");
                return SnapshotFailure { SnapshotError::TooLarge, sources[i] + " is too large to copy" };
            }
        }

        auto folder = SnapshotFolder::create();
        if (!folder)
            return SnapshotFailure { SnapshotError::NoPrivateFolder, "cannot make a private folder for the copy" };
        const std::string copyPath = folder->path() + '/' + SnapshotFolder::kDatabaseName;
        bool copied = true;
        for (std::size_t i = 0; i < sources.size() && copied; ++i) {
            if (before[i].exists)
                copied = copyFile(home, sources[i], copyPath + (i == 0 ? "" : kCompanionSuffixes[i - 1]));
        }
        bool unchanged = true;
        for (std::size_t i = 0; i < sources.size() && unchanged; ++i)
            unchanged = stateOf(sources[i]) == before[i];
        if (!unchanged)
            continue; // a writer was busy; copy again
        if (!copied) {
            // Nothing moved, so another attempt would fail the same way (no room, no permission).
            return SnapshotFailure { SnapshotError::CopyFailed, databasePath + " could not be copied" };
        }

        auto database = SqliteDatabase::open(copyPath, SqliteDatabase::Mode::ReadWrite);
        if (!database)
            return SnapshotFailure { SnapshotError::Damaged, databasePath + ": " + database.failure().message };
        // The copy is ours alone: it needs no locking between processes, and
        // reading it through a memory map spares a copy of every page.
        database->execute("PRAGMA locking_mode = EXCLUSIVE");
        database->execute("PRAGMA mmap_size = 1073741824");
        // A torn copy can only come from a write during the copy. When no
        // file was written for a while before the copy began and none changed
        // until it ended, the copy equals a state that stood still on disk,
        // and reading the schema is enough to know it is a database at all.
        // Otherwise the copied table (or the whole file) gets a quick check.
        bool quiet = true;
        for (const FileState &state : before)
            quiet = quiet && (!state.exists || state.mtimeNs <= copyStartNs - kQuietNs);
        std::optional<std::string> check;
        if (quiet) {
            if (database->queryText("SELECT count(*) FROM sqlite_schema"))
                check = "ok";
        } else if (checkedTable.empty()) {
            check = database->queryText("PRAGMA quick_check");
        } else {
            SqliteStatement statement = database->prepare("SELECT * FROM pragma_quick_check(?1)");
            if (statement.bindText(1, checkedTable) && statement.step() == SqliteStatement::Step::Row)
                check = statement.columnText(0);
        }
        if (!check || *check != "ok")
            return SnapshotFailure { SnapshotError::Damaged,
                databasePath + ": " + (check ? *check : database->lastError()) };
        std::unique_ptr<SqliteSnapshot> snapshot(new SqliteSnapshot(std::move(folder), databasePath));
        snapshot->m_database = std::move(database).value();
        return snapshot;
    }
    return SnapshotFailure { SnapshotError::KeptChanging, databasePath + " kept changing while it was copied" };
}

} // namespace quillet::urlcache
