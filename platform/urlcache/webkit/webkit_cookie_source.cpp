#include "webkit_cookie_source.h"

#include "../source/cookie_rows.h"
#include "../source/entry_address.h"
#include "../source/entry_types.h"
#include "../source/sqlite_row_cursor.h"

#include <algorithm>
#include <array>

namespace quillet::urlcache::webkit {

namespace {

constexpr const char *kTable = "moz_cookies";

bool hasCookieColumns(const SqliteDatabase &database)
{
    static constexpr std::array<std::string_view, 5> kNeeded { "name", "value", "host", "path", "expiry" };
    const std::vector<std::string> columns = database.columnNames(kTable);
    return std::all_of(kNeeded.begin(), kNeeded.end(),
        [&](std::string_view needed) { return std::find(columns.begin(), columns.end(), needed) != columns.end(); });
}

bool readCookie(const SqliteStatement &row, const std::string &databasePath, CacheEntry &entry)
{
    if (row.columnIsNull(0) || row.columnIsNull(1) || row.columnIsNull(2))
        return false;
    // The one address codec of every engine: bytes that cannot be shown as
    // they are come escaped, so the address names this row and no other.
    formatCookieAddress(entry.url, row.columnTextView(0), row.columnTextView(1), row.columnTextView(2));
    entry.localFileName = databasePath;
    entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.size = row.columnBytes(3);
    // Session cookies are never written, so every stored cookie expires.
    entry.expires = fileTimeFromUnixSeconds(row.columnInt64(4));
    return true;
}

bool holdsCookie(const SqliteDatabase &database, const std::vector<CookieAddress> &readings)
{
    if (!database.hasTable(kTable))
        return false;
    SqliteStatement query = database.prepare("SELECT 1 FROM moz_cookies WHERE host = ?1 AND name = ?2 AND path = ?3");
    for (const CookieAddress &cookie : readings) {
        if (query.isValid() && query.reset() && query.bindText(1, cookie.host) && query.bindText(2, cookie.name)
            && query.bindText(3, cookie.path) && query.step() == SqliteStatement::Step::Row)
            return true;
    }
    return false;
}

} // namespace

WebKitCookieSource::WebKitCookieSource(const HomeContext &home, std::string databasePath,
    std::vector<std::string> applicationFolders, std::string description)
    : ApplicationDatabaseSource(home, std::move(databasePath), std::move(applicationFolders), std::move(description))
{
}

std::unique_ptr<EntryCursor> WebKitCookieSource::openCursor()
{
    endDeletionSeries();
    std::unique_ptr<SqliteSnapshot> snapshot = SqliteSnapshot::take(home(), databasePath(), kTable).valueOr(nullptr);
    if (!snapshot || !hasCookieColumns(snapshot->database()))
        return nullptr;
    return SqliteRowCursor::open(std::move(snapshot), "SELECT name, host, path, value, expiry FROM moz_cookies",
        [path = databasePath()](
            const SqliteStatement &row, CacheEntry &entry) { return readCookie(row, path, entry); });
}

DeleteOutcome WebKitCookieSource::deleteEntries(std::string_view url)
{
    const std::vector<CookieAddress> readings = parseCookieAddress(url);
    if (readings.empty())
        return DeleteOutcome::NotFound;
    return deleteHeldAddress(
        { kTable, [&readings](const SqliteDatabase &database) { return holdsCookie(database, readings); } },
        [&readings](const SqliteDatabase &database) { return deleteCookieRows(database, kTable, "host", readings); });
}

} // namespace quillet::urlcache::webkit
