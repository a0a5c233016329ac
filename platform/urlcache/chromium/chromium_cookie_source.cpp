#include "chromium_cookie_source.h"

#include "../address_escape.h"
#include "../sqlite/sqlite_row_cursor.h"
#include "../sqlite/store_database.h"
#include "../url_cache_api.h"
#include "chromium_time.h"
#include "singleton_lock.h"

#include <algorithm>

namespace quillet::urlcache {

namespace {

constexpr std::string_view kCookiePrefix = "Cookie:";

// The address of a row, built by SQLite itself so that listing and deleting
// agree byte for byte.
constexpr const char *kAddressSql = "'Cookie:' || name || '@' || host_key || path";

bool hasColumn(const std::vector<std::string> &columns, std::string_view name)
{
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

// The listing query for the columns this file has; older schemas lack some.
std::string listingSql(const SqliteDatabase &db)
{
    const std::vector<std::string> columns = db.columnNames("cookies");
    for (const char *required : {"name", "host_key", "path"}) {
        if (!hasColumn(columns, required))
            return {};
    }
    const auto column = [&](const char *name) { return hasColumn(columns, name) ? std::string(name) : std::string("0"); };
    // The stored value: plain text, or the encrypted blob when the text is empty.
    std::string size = "length(CAST(value AS BLOB))";
    if (hasColumn(columns, "encrypted_value"))
        size = "CASE WHEN length(value) > 0 THEN length(CAST(value AS BLOB)) ELSE length(encrypted_value) END";
    if (!hasColumn(columns, "value"))
        size = hasColumn(columns, "encrypted_value") ? "length(encrypted_value)" : "0";
    const std::string expires = hasColumn(columns, "has_expires")
        ? "CASE WHEN has_expires = 0 THEN 0 ELSE " + column("expires_utc") + " END"
        : column("expires_utc");
    return std::string("SELECT ") + kAddressSql + ", " + size + ", " + column("creation_utc") + ", " + expires
        + ", " + column("last_access_utc") + ", " + column("last_update_utc") + " FROM cookies";
}

} // namespace

ChromiumCookieSource::ChromiumCookieSource(std::string databasePath, ChromiumStoreLock lock,
                                           std::string description)
    : m_databasePath(std::move(databasePath)), m_lock(std::move(lock)),
      m_description(std::move(description))
{
}

std::unique_ptr<EntryCursor> ChromiumCookieSource::openCursor()
{
    auto snapshot = SqliteSnapshot::take(m_databasePath, nullptr, "cookies");
    if (!snapshot)
        return nullptr;
    const std::string sql = listingSql(snapshot->database());
    if (sql.empty())
        return nullptr;
    const std::string databasePath = m_databasePath;
    return SqliteRowCursor::open(
        std::move(snapshot), sql, [databasePath](const SqliteStatement &row, CacheEntry &entry) {
            if (row.columnIsNull(0))
                return false;
            entry.url.clear();
            appendEscapedAddress(row.columnTextView(0), entry.url);
            entry.localFileName = databasePath;
            entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            entry.size = static_cast<std::uint64_t>(std::max<std::int64_t>(row.columnInt64(1), 0));
            const std::int64_t created = row.columnInt64(2);
            const std::int64_t updated = row.columnInt64(5);
            entry.expires = fileTimeFromChromiumTime(row.columnInt64(3));
            entry.lastModified = fileTimeFromChromiumTime(updated > 0 ? updated : created);
            entry.lastAccess = fileTimeFromChromiumTime(row.columnInt64(4));
            entry.lastSync = fileTimeFromChromiumTime(created);
            return true;
        });
}

DeleteOutcome ChromiumCookieSource::deleteEntries(std::string_view address)
{
    // The listed address shows some bytes escaped; the row holds the bytes.
    const std::optional<std::string> stored = unescapeAddress(address);
    if (!stored || stored->substr(0, kCookiePrefix.size()) != kCookiePrefix)
        return DeleteOutcome::NotFound;
    const std::string_view url = *stored;
    const std::string whereAddress = std::string(" FROM cookies WHERE ") + kAddressSql + " = ?1";

    if (isChromiumStoreInUse(m_lock)) {
        // Tell "in use" from "not here" by looking at a snapshot; change nothing.
        const auto snapshot = SqliteSnapshot::take(m_databasePath, nullptr, "cookies");
        if (!snapshot)
            return DeleteOutcome::InUse;
        SqliteStatement probe = snapshot->database().prepare("SELECT 1" + whereAddress);
        const bool present = probe.bindText(1, url) && probe.step() == SqliteStatement::Step::Row;
        return present ? DeleteOutcome::InUse : DeleteOutcome::NotFound;
    }

    auto db = openStoreDatabaseForChange(m_databasePath);
    if (!db)
        return DeleteOutcome::Failed;
    SqliteTransaction transaction(*db);
    if (!transaction.isActive())
        return DeleteOutcome::Failed;
    SqliteStatement remove = db->prepare("DELETE" + whereAddress);
    if (!remove.bindText(1, url) || remove.step() != SqliteStatement::Step::Done)
        return DeleteOutcome::Failed;
    if (db->changes() == 0)
        return DeleteOutcome::NotFound; // the transaction rolls back: nothing was written
    return transaction.commit() ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
}

} // namespace quillet::urlcache
