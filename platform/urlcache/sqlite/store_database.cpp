#include "store_database.h"

#include <urlcache/kit/link_rule.h>
#include <urlcache/kit/paths.h>
#include <urlcache/kit/safe_open.h> // logSkipped

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace quillet::urlcache {

bool isReachableRegularFile(const HomeContext &home, const std::string &path)
{
    // Looked at, never opened: these files may be held by a connection of
    // ours, and closing any descriptor of a file drops every POSIX lock this
    // process holds on it, SQLite's included. stat() follows the path as an
    // open would; what SQLite opens after the check is SQLite's own open.
    struct stat st { };
    return followsLinkRule(home, path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool journalFileIsSafe(const HomeContext &home, const std::string &companion)
{
    if (isReachableRegularFile(home, companion))
        return true;
    // Another connection that closes last removes its -wal and -shm files:
    // one that went between our looks is absent, which is safe.
    struct stat st { };
    if (::lstat(companion.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    logSkipped(companion, "not a regular file; the database is left as it is");
    return false;
}

bool journalFilesAreSafe(const HomeContext &home, const std::string &realPath)
{
    for (const char *suffix : { "-wal", "-journal", "-shm" }) {
        const std::string companion = realPath + suffix;
        struct stat st { };
        if (::lstat(companion.c_str(), &st) == 0 && !journalFileIsSafe(home, companion))
            return false;
    }
    return true;
}

namespace {

// Each journal file SQLite would open beside `file` in the open folder is
// absent or a regular file: SQLite would write a change into a FIFO or a
// device planted there, and follows no link there (it opens each with O_NOFOLLOW).
bool journalFilesAreSafeIn(int folderFd, const std::string &file, const std::string &shownPath)
{
    for (const char *suffix : { "-wal", "-journal", "-shm" }) {
        struct stat st { };
        if (::fstatat(folderFd, (file + suffix).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
        } else if (S_ISREG(st.st_mode)) {
            continue;
        }
        logSkipped(shownPath + suffix, "not a regular file; the database is left as it is");
        return false;
    }
    return true;
}

// A database file for a change, checked: its folder opened one checked step
// at a time under the link rule, and the file and its journal files there
// regular (or the journal files absent).
struct CheckedFile {
    UniqueFd folder;
    std::string name;
};

std::optional<CheckedFile> checkedForChange(const HomeContext &home, const std::string &path)
{
    if (!isReachableRegularFile(home, path))
        return std::nullopt;
    // The database is opened in its folder, reached one checked step at a
    // time and kept open by the connection: whatever is swapped in on the way
    // after this, SQLite writes only into the folder that was checked. A link
    // to the database that the rule allows is followed here, once.
    const std::string real = realPathOrSame(path);
    const std::size_t slash = real.rfind('/');
    if (slash == std::string::npos || slash + 1 == real.size())
        return std::nullopt;
    CheckedFile checked { openFolder(home, slash == 0 ? std::string("/") : real.substr(0, slash)),
        real.substr(slash + 1) };
    if (!checked.folder.isValid()) {
        logSkipped(path, "its folder cannot be opened under the link rule; the database is left as it is");
        return std::nullopt;
    }
    struct stat st { };
    if (::fstatat(checked.folder.get(), checked.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        logSkipped(path, "not a regular file; the database is left as it is");
        return std::nullopt;
    }
    if (!journalFilesAreSafeIn(checked.folder.get(), checked.name, real))
        return std::nullopt;
    return checked;
}

} // namespace

std::optional<SqliteDatabase> openStoreDatabaseForChange(const HomeContext &home, const std::string &path)
{
    std::optional<CheckedFile> checked = checkedForChange(home, path);
    if (!checked)
        return std::nullopt;
    Result<SqliteDatabase, int> database = SqliteDatabase::openInFolder(
        std::move(checked->folder), checked->name, SqliteDatabase::Mode::ReadWrite, path);
    if (!database)
        return std::nullopt;
    database->setBusyTimeout();
    return std::move(database).value();
}

bool attachStoreDatabaseForChange(
    const HomeContext &home, SqliteDatabase &database, const std::string &path, std::string_view schema)
{
    std::optional<CheckedFile> checked = checkedForChange(home, path);
    return checked && database.attachInFolder(std::move(checked->folder), checked->name, schema);
}

} // namespace quillet::urlcache
