/*
 * Gives the shared cookie source its SQL and column decoding for moz_cookies, and caches the
 * profile's container names. Opening a cursor refreshes the names first; a lookup loads them
 * itself if nothing has yet. The cache and its flag are guarded by m_lock.
 */
#include "firefox_cookie_source.h"

#include "container_names.h"
#include "firefox_time.h"

namespace quillet::urlcache::firefox {

namespace {

// Gives an empty string when a needed column is missing. The order must match the positions in
// readColumns, and NULL holds position 7 when updateTime is absent. A non-empty keySelection must
// bring its own leading comma.
std::string listingSql(const SqliteDatabase &db, const std::string &keySelection)
{
    const std::vector<std::string> columns = db.columnNames("moz_cookies");
    for (const char *needed : { "name", "host", "path", "value", "expiry", "lastAccessed", "creationTime" }) {
        if (!hasColumn(columns, needed))
            return {};
    }
    const std::string updateTime = hasColumn(columns, "updateTime") ? "updateTime" : "NULL";
    return "SELECT name, host, path, value, expiry, lastAccessed, creationTime, " + updateTime + keySelection
        + " FROM moz_cookies";
}

void readColumns(const SqliteStatement &row, CacheEntry &entry)
{
    entry.size = row.columnBytes(3);
    entry.expires = fileTimeFromCookieExpiry(row.columnInt64(4));
    entry.lastAccess = fileTimeFromPrTime(row.columnInt64(5));
    entry.lastSync = fileTimeFromPrTime(row.columnInt64(6));
    // Databases before updateTime existed give NULL here: creation stands in.
    const std::int64_t updated = row.columnInt64(7);
    entry.lastModified = updated > 0 ? fileTimeFromPrTime(updated) : entry.lastSync;
}

constexpr CookieLayout kLayout { "moz_cookies", "host", listingSql, readColumns };

} // namespace

FirefoxCookieSource::FirefoxCookieSource(
    const HomeContext &home, const std::string &profileDir, std::string description)
    : CookieDatabaseSource(kLayout, home, profileDir, "cookies.sqlite", std::move(description))
{
}

std::unique_ptr<EntryCursor> FirefoxCookieSource::openCursor()
{
    readContainerNames();
    return CookieDatabaseSource::openCursor();
}

void FirefoxCookieSource::readContainerNames() const
{
    // The file is read before locking, so lookups wait only for the swap.
    std::map<std::uint32_t, std::string> names = firefox::readContainerNames(home(), profileDir());
    const std::lock_guard guard(m_lock);
    m_containerNames = std::move(names);
    m_containerNamesRead = true;
}

std::optional<std::string> FirefoxCookieSource::containerName(std::uint32_t id) const
{
    bool read = false;
    {
        const std::lock_guard guard(m_lock);
        read = m_containerNamesRead;
    }
    // The lock is released by now because readContainerNames takes the same non-recursive mutex.
    // Two threads may both read the file; the later result replaces the earlier.
    if (!read)
        readContainerNames();
    const std::lock_guard guard(m_lock);
    const auto found = m_containerNames.find(id);
    return found == m_containerNames.end() ? std::nullopt : std::optional<std::string>(found->second);
}

} // namespace quillet::urlcache::firefox
