#include "store_database.h"

#include "../kit/link_rule.h"
#include "../kit/paths.h"
#include "../kit/safe_open.h" // logSkipped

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

std::optional<SqliteDatabase> openStoreDatabaseForChange(const HomeContext &home, const std::string &path)
{
    if (!isReachableRegularFile(home, path))
        return std::nullopt;
    // SQLite opens the journal files beside the database by name, and would
    // write a change into a FIFO or a device planted there: each must be
    // absent or a regular file we may reach, or nothing is opened.
    // They sit beside the file that a link to the database leads to.
    if (!journalFilesAreSafe(home, realPathOrSame(path)))
        return std::nullopt;
    Result<SqliteDatabase, int> database = SqliteDatabase::open(path, SqliteDatabase::Mode::ReadWrite);
    if (!database)
        return std::nullopt;
    database->setBusyTimeout();
    return std::move(database).value();
}

} // namespace quillet::urlcache
