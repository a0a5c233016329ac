#include "firefox_cookie_source.h"

#include "../source/cookie_rows.h"
#include "../source/entry_address.h"
#include "../source/entry_types.h"
#include "../source/sqlite_row_cursor.h"
#include "container_names.h"
#include "firefox_time.h"

#include <algorithm>

namespace quillet::urlcache::firefox {

namespace {

bool readCookie(const SqliteStatement &row, const std::string &databasePath, const std::vector<std::string> &keyColumns,
    CacheEntry &entry)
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
    readCookieKey(row, 8, keyColumns, entry.key);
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
    readContainerNames();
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
    std::vector<std::string> keyColumns = cookieKeyColumns(snapshot->database(), "moz_cookies", "host");
    const std::string sql = "SELECT name, host, path, value, expiry, lastAccessed, creationTime, " + updateTime
        + keyColumnsSelection(keyColumns) + " FROM moz_cookies";
    return SqliteRowCursor::open(std::move(snapshot), sql,
        [path = databasePath(), keyColumns = std::move(keyColumns)](
            const SqliteStatement &row, CacheEntry &entry) { return readCookie(row, path, keyColumns, entry); });
}

void FirefoxCookieSource::readContainerNames() const
{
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
    if (!read)
        readContainerNames();
    const std::lock_guard guard(m_lock);
    const auto found = m_containerNames.find(id);
    return found == m_containerNames.end() ? std::nullopt : std::optional<std::string>(found->second);
}

DeleteOutcome FirefoxCookieSource::deleteEntries(std::string_view address)
{
    return deleteCookies(address, {});
}

DeleteOutcome FirefoxCookieSource::deleteListedEntry(
    std::string_view url, std::string_view localFileName, std::string_view key)
{
    return holdsLocalFile(localFileName) ? deleteCookies(url, key) : DeleteOutcome::NotFound;
}

DeleteOutcome FirefoxCookieSource::deleteCookies(std::string_view address, std::string_view key)
{
    const std::vector<CookieAddress> readings = parseCookieAddress(address);
    if (readings.empty())
        return DeleteOutcome::NotFound;
    const Result<KeptDatabase::Use, DeleteOutcome> opened = openForDeletion();
    if (!opened)
        return opened.failure().kind;
    return deleteCookieRows(**opened, "moz_cookies", "host", readings, key);
}

} // namespace quillet::urlcache::firefox
