#include "chromium_cookie_source.h"

#include "../source/cookie_rows.h"
#include "../source/entry_address.h"
#include "../source/entry_types.h"
#include "../source/sqlite_row_cursor.h"
#include "chromium_time.h"
#include "singleton_lock.h"

#include <algorithm>

namespace quillet::urlcache::chromium {

namespace {

// The listing query for the columns this file has; older schemas lack some.
// The key columns follow the eight it reads itself.
std::string listingSql(const SqliteDatabase &db, const std::vector<std::string> &keyColumns)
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
        + column("last_access_utc") + ", " + column("last_update_utc") + keyColumnsSelection(keyColumns)
        + " FROM cookies";
}

} // namespace

ChromiumCookieSource::ChromiumCookieSource(
    const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description)
    : ChromiumDatabaseSource(home, std::move(databasePath), std::move(lock), std::move(description))
{
}

std::unique_ptr<EntryCursor> ChromiumCookieSource::openCursor()
{
    endDeletionSeries();
    auto snapshot = SqliteSnapshot::take(home(), databasePath(), "cookies").valueOr(nullptr);
    if (!snapshot)
        return nullptr;
    std::vector<std::string> keyColumns = cookieKeyColumns(snapshot->database(), "cookies", "host_key");
    const std::string sql = listingSql(snapshot->database(), keyColumns);
    if (sql.empty())
        return nullptr;
    return SqliteRowCursor::open(std::move(snapshot), sql,
        [databasePath = databasePath(), keyColumns = std::move(keyColumns)](
            const SqliteStatement &row, CacheEntry &entry) {
            if (row.columnIsNull(0) || row.columnIsNull(1) || row.columnIsNull(2))
                return false;
            formatCookieAddress(entry.url, row.columnTextView(0), row.columnTextView(1), row.columnTextView(2));
            entry.localFileName = databasePath;
            entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            entry.size = static_cast<std::uint64_t>(std::max<std::int64_t>(row.columnInt64(3), 0));
            const std::int64_t created = row.columnInt64(4);
            const std::int64_t updated = row.columnInt64(7);
            entry.expires = fileTimeFromChromiumTime(row.columnInt64(5));
            entry.lastModified = fileTimeFromChromiumTime(updated > 0 ? updated : created);
            entry.lastAccess = fileTimeFromChromiumTime(row.columnInt64(6));
            entry.lastSync = fileTimeFromChromiumTime(created);
            readCookieKey(row, 8, keyColumns, entry.key);
            return true;
        });
}

DeleteOutcome ChromiumCookieSource::deleteEntries(std::string_view address)
{
    return deleteCookies(address, {});
}

DeleteOutcome ChromiumCookieSource::deleteListedEntry(
    std::string_view url, std::string_view localFileName, std::string_view key)
{
    return holdsLocalFile(localFileName) ? deleteCookies(url, key) : DeleteOutcome::NotFound;
}

DeleteOutcome ChromiumCookieSource::deleteCookies(std::string_view address, std::string_view key)
{
    const std::vector<CookieAddress> readings = parseCookieAddress(address);
    if (readings.empty())
        return DeleteOutcome::NotFound;
    const Result<KeptDatabase::Use, DeleteOutcome> opened = openForDeletion();
    if (!opened)
        return opened.failure().kind;
    return deleteCookieRows(**opened, "cookies", "host_key", readings, key);
}

} // namespace quillet::urlcache::chromium
