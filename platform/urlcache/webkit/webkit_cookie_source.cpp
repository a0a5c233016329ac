#include "webkit_cookie_source.h"

#include "../source/entry_types.h"
#include "../source/sqlite_row_cursor.h"

#include <algorithm>
#include <array>

namespace quillet::urlcache::webkit {

namespace {

constexpr std::string_view kPrefix = "Cookie:";
constexpr const char *kTable = "moz_cookies";

// The address as SQL builds it, so that a deletion matches exactly the rows
// the listing showed under it.
constexpr const char *kAddressSql = "'Cookie:' || name || '@' || host || path";

bool hasCookieColumns(const SqliteDatabase &database)
{
    static constexpr std::array<std::string_view, 5> kNeeded { "name", "value", "host", "path", "expiry" };
    const std::vector<std::string> columns = database.columnNames(kTable);
    return std::all_of(kNeeded.begin(), kNeeded.end(),
        [&](std::string_view needed) { return std::find(columns.begin(), columns.end(), needed) != columns.end(); });
}

bool readCookie(const SqliteStatement &row, const std::string &databasePath, CacheEntry &entry)
{
    if (row.columnIsNull(0))
        return false;
    entry.url = row.columnTextView(0);
    entry.localFileName = databasePath;
    entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.size = row.columnBytes(1);
    // Session cookies are never written, so every stored cookie expires.
    entry.expires = fileTimeFromUnixSeconds(row.columnInt64(2));
    return true;
}

bool holdsCookie(const SqliteDatabase &database, std::string_view url)
{
    if (!database.hasTable(kTable))
        return false;
    SqliteStatement query
        = database.prepare(std::string("SELECT 1 FROM moz_cookies WHERE ") + kAddressSql + " = ?1 LIMIT 1");
    return query.isValid() && query.bindText(1, url) && query.step() == SqliteStatement::Step::Row;
}

DeleteOutcome removeCookie(const SqliteDatabase &database, std::string_view url)
{
    SqliteTransaction transaction(database);
    SqliteStatement remove = database.prepare(std::string("DELETE FROM moz_cookies WHERE ") + kAddressSql + " = ?1");
    if (!transaction.isActive() || !remove.isValid() || !remove.bindText(1, url)
        || remove.step() != SqliteStatement::Step::Done)
        return DeleteOutcome::Failed;
    if (database.changes() == 0)
        return DeleteOutcome::NotFound; // rolled back: nothing was written
    return transaction.commit() ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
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
    return SqliteRowCursor::open(std::move(snapshot),
        std::string("SELECT ") + kAddressSql + ", value, expiry FROM moz_cookies",
        [path = databasePath()](
            const SqliteStatement &row, CacheEntry &entry) { return readCookie(row, path, entry); });
}

DeleteOutcome WebKitCookieSource::deleteEntries(std::string_view url)
{
    if (!url.starts_with(kPrefix))
        return DeleteOutcome::NotFound;
    return deleteHeldAddress({ kTable, [url](const SqliteDatabase &database) { return holdsCookie(database, url); } },
        [url](const SqliteDatabase &database) { return removeCookie(database, url); });
}

} // namespace quillet::urlcache::webkit
