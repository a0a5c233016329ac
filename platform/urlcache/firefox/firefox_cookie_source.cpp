#include "firefox_cookie_source.h"

#include "../address_escape.h"
#include "../sqlite/sqlite_row_cursor.h"
#include "../url_cache_api.h"
#include "firefox_time.h"
#include "parent_lock.h"
#include "profile_database.h"

#include <algorithm>

namespace quillet::urlcache::firefox {

namespace {

constexpr std::string_view kPrefix = "Cookie:";

// The address as SQL builds it, so that a deletion matches exactly the rows
// the listing showed under it.
constexpr const char *kAddressSql = "'Cookie:' || name || '@' || host || path";

bool hasColumn(const std::vector<std::string> &columns, std::string_view name)
{
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

bool readCookie(const SqliteStatement &row, const std::string &databasePath, CacheEntry &entry)
{
    if (row.columnIsNull(0))
        return false;
    entry.url.clear();
    appendEscapedAddress(row.columnTextView(0), entry.url);
    entry.localFileName = databasePath;
    entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.size = row.columnBytes(1);
    entry.expires = fileTimeFromCookieExpiry(row.columnInt64(2));
    entry.lastAccess = fileTimeFromPrTime(row.columnInt64(3));
    entry.lastSync = fileTimeFromPrTime(row.columnInt64(4));
    // Databases before updateTime existed give NULL here: creation stands in.
    const std::int64_t updated = row.columnInt64(5);
    entry.lastModified = updated > 0 ? fileTimeFromPrTime(updated) : entry.lastSync;
    return true;
}

// Whether the database holds a cookie with that address, read from a snapshot
// so that a running Firefox's lock does not get in the way.
bool snapshotHolds(const std::string &databasePath, std::string_view url)
{
    const std::unique_ptr<SqliteSnapshot> snapshot = SqliteSnapshot::take(databasePath, nullptr, "moz_cookies");
    if (!snapshot || !snapshot->database().hasTable("moz_cookies"))
        return false;
    SqliteStatement query =
        snapshot->database().prepare(std::string("SELECT 1 FROM moz_cookies WHERE ") + kAddressSql + " = ?1 LIMIT 1");
    return query.isValid() && query.bindText(1, url) && query.step() == SqliteStatement::Step::Row;
}

} // namespace

FirefoxCookieSource::FirefoxCookieSource(std::string profileDir, std::string description)
    : m_profileDir(std::move(profileDir)), m_databasePath(m_profileDir + "/cookies.sqlite"),
      m_description(std::move(description))
{
}

std::unique_ptr<EntryCursor> FirefoxCookieSource::openCursor()
{
    std::unique_ptr<SqliteSnapshot> snapshot = SqliteSnapshot::take(m_databasePath, nullptr, "moz_cookies");
    if (!snapshot)
        return nullptr;
    const std::vector<std::string> columns = snapshot->database().columnNames("moz_cookies");
    for (const char *needed : {"name", "host", "path", "value", "expiry", "lastAccessed", "creationTime"}) {
        if (!hasColumn(columns, needed))
            return nullptr;
    }
    const std::string updateTime = hasColumn(columns, "updateTime") ? "updateTime" : "NULL";
    return SqliteRowCursor::open(
        std::move(snapshot),
        std::string("SELECT ") + kAddressSql + ", value, expiry, lastAccessed, creationTime, " + updateTime
            + " FROM moz_cookies",
        [path = m_databasePath](const SqliteStatement &row, CacheEntry &entry) { return readCookie(row, path, entry); });
}

DeleteOutcome FirefoxCookieSource::deleteEntries(std::string_view address)
{
    // The listed address shows some bytes escaped; the row holds the bytes.
    const std::optional<std::string> stored = unescapeAddress(address);
    if (!stored)
        return DeleteOutcome::NotFound;
    const std::string_view url = *stored;
    if (!url.starts_with(kPrefix) || !snapshotHolds(m_databasePath, url))
        return DeleteOutcome::NotFound;
    if (profileLockState(m_profileDir) != ProfileLock::Free)
        return DeleteOutcome::InUse;
    const std::optional<SqliteDatabase> database = openProfileDatabaseForChange(m_databasePath);
    if (!database)
        return DeleteOutcome::Failed;
    SqliteTransaction transaction(*database);
    SqliteStatement remove =
        database->prepare(std::string("DELETE FROM moz_cookies WHERE ") + kAddressSql + " = ?1");
    if (!transaction.isActive() || !remove.isValid() || !remove.bindText(1, url)
        || remove.step() != SqliteStatement::Step::Done)
        return DeleteOutcome::Failed;
    const std::int64_t removed = database->changes();
    if (!transaction.commit())
        return DeleteOutcome::Failed;
    return removed > 0 ? DeleteOutcome::Deleted : DeleteOutcome::NotFound;
}

} // namespace quillet::urlcache::firefox
