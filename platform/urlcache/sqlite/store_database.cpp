#include "store_database.h"

#include "../link_rule.h"
#include "../safe_open.h"

#include <fcntl.h>

namespace quillet::urlcache {

namespace {

// Browsers wait this long for their own databases; a closed browser leaves
// nothing holding a lock, so this only covers a racing start.
constexpr int kBusyTimeoutMs = 2000;

} // namespace

bool isReachableRegularFile(const std::string &path)
{
    // Opened, not just looked at: what counts is what an open would reach.
    return followsLinkRule(path) && openRegularFile(AT_FDCWD, path.c_str(), FinalLink::Follow).isValid();
}

std::optional<SqliteDatabase> openStoreDatabaseForChange(const std::string &path)
{
    if (!isReachableRegularFile(path))
        return std::nullopt;
    std::optional<SqliteDatabase> database = SqliteDatabase::open(path, SqliteDatabase::Mode::ReadWrite);
    if (database)
        database->setBusyTimeout(kBusyTimeoutMs);
    return database;
}

} // namespace quillet::urlcache
