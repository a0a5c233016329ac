#include "firefox_cookie_source.h"

#include "../source/cookie_rows.h"
#include "../source/entry_address.h"
#include "../source/entry_types.h"
#include "../source/sqlite_row_cursor.h"
#include "firefox_time.h"

#include <algorithm>

namespace quillet::urlcache::firefox {

namespace {

bool readCookie(const SqliteStatement &row, const std::string &databasePath, CacheEntry &entry)
{
    if (row.columnIsNull(0) || row.columnIsNull(1) || row.columnIsNull(2))
        return false;
    formatCookieAddress(entry.url, row.columnTextView(0), row.columnTextView(1), row.columnTextView(2));
    entry.localFileName = databasePath;
    entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.size = row.columnBytes(3);
    entry.expires = fileTimeFromCookieExpiry(row.columnInt64(4));
    entry.lastAccess = fileTimeFromPrTime(row.columnInt64(5));
    entry.lastSync = fileTimeFromPrTime(row.columnInt64(6));
    // Databases before updateTime existed give NULL here: creation stands in.
    const std::int64_t updated = row.columnInt64(7);
    entry.lastModified = updated > 0 ? fileTimeFromPrTime(updated) : entry.lastSync;
    return true;
}

} // namespace

FirefoxCookieSource::FirefoxCookieSource(
    const HomeContext &home, const std::string &profileDir, std::string description)
    : ProfileDatabaseSource(home, profileDir, "cookies.sqlite", std::move(description))
{
}

std::unique_ptr<EntryCursor> FirefoxCookieSource::openCursor()
{
    endDeletionSeries();
    std::unique_ptr<SqliteSnapshot> snapshot
        = SqliteSnapshot::take(home(), databasePath(), "moz_cookies").valueOr(nullptr);
    if (!snapshot)
        return nullptr;
    const std::vector<std::string> columns = snapshot->database().columnNames("moz_cookies");
    for (const char *needed : { "name", "host", "path", "value", "expiry", "lastAccessed", "creationTime" }) {
        if (!hasColumn(columns, needed))
            return nullptr;
    }
    const std::string updateTime = hasColumn(columns, "updateTime") ? "updateTime" : "NULL";
    return SqliteRowCursor::open(std::move(snapshot),
        "SELECT name, host, path, value, expiry, lastAccessed, creationTime, " + updateTime + " FROM moz_cookies",
        [path = databasePath()](
            const SqliteStatement &row, CacheEntry &entry) { return readCookie(row, path, entry); });
}

DeleteOutcome FirefoxCookieSource::deleteEntries(std::string_view address)
{
    const std::vector<CookieAddress> readings = parseCookieAddress(address);
    if (readings.empty())
        return DeleteOutcome::NotFound;
    const Result<KeptDatabase::Use, DeleteOutcome> opened = openForDeletion();
    if (!opened)
        return opened.failure().kind;
    SqliteDatabase &database = **opened;
    return deleteCookieRows(database, "moz_cookies", "host", readings);
}

} // namespace quillet::urlcache::firefox
