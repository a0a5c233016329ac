#include "chromium_cookie_source.h"

#include "chromium_time.h"

#include <algorithm>

namespace quillet::urlcache::chromium {

namespace {

// The listing query for the columns this file has; older schemas lack some.
// After the name, host and path: the size, creation, expiry, last access and
// last update.
std::string listingSql(const SqliteDatabase &db, const std::string &keySelection)
{
    const std::vector<std::string> columns = db.columnNames("cookies");
    for (const char *required : { "name", "host_key", "path" }) {
        if (!hasColumn(columns, required))
            return {};
    }
    const auto column
        = [&](const char *name) { return hasColumn(columns, name) ? std::string(name) : std::string("0"); };
    // The stored value: plain text, or the encrypted blob when the text is empty.
    std::string size = "length(CAST(value AS BLOB))";
    if (hasColumn(columns, "encrypted_value"))
        size = "CASE WHEN length(value) > 0 THEN length(CAST(value AS BLOB)) ELSE length(encrypted_value) END";
    if (!hasColumn(columns, "value"))
        size = hasColumn(columns, "encrypted_value") ? "length(encrypted_value)" : "0";
    const std::string expires = hasColumn(columns, "has_expires")
        ? "CASE WHEN has_expires = 0 THEN 0 ELSE " + column("expires_utc") + " END"
        : column("expires_utc");
    return std::string("SELECT name, host_key, path, ") + size + ", " + column("creation_utc") + ", " + expires + ", "
        + column("last_access_utc") + ", " + column("last_update_utc") + keySelection + " FROM cookies";
}

void readColumns(const SqliteStatement &row, CacheEntry &entry)
{
    entry.size = static_cast<std::uint64_t>(std::max<std::int64_t>(row.columnInt64(3), 0));
    const std::int64_t created = row.columnInt64(4);
    const std::int64_t updated = row.columnInt64(7);
    entry.expires = fileTimeFromChromiumTime(row.columnInt64(5));
    entry.lastModified = fileTimeFromChromiumTime(updated > 0 ? updated : created);
    entry.lastAccess = fileTimeFromChromiumTime(row.columnInt64(6));
    entry.lastSync = fileTimeFromChromiumTime(created);
}

constexpr CookieLayout kLayout { "cookies", "host_key", listingSql, readColumns };

} // namespace

ChromiumCookieSource::ChromiumCookieSource(
    const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description)
    : CookieDatabaseSource(kLayout, home, std::move(databasePath), std::move(lock), std::move(description))
{
}

} // namespace quillet::urlcache::chromium
