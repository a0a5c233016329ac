#include "webkit_cookie_source.h"

#include <algorithm>
#include <array>

namespace quillet::urlcache::webkit {

namespace {

std::string listingSql(const SqliteDatabase &db, const std::string &keySelection)
{
    static constexpr std::array<std::string_view, 5> kNeeded { "name", "value", "host", "path", "expiry" };
    const std::vector<std::string> columns = db.columnNames("moz_cookies");
    const bool complete = std::all_of(
        kNeeded.begin(), kNeeded.end(), [&](std::string_view needed) { return hasColumn(columns, needed); });
    return complete ? "SELECT name, host, path, value, expiry" + keySelection + " FROM moz_cookies" : std::string();
}

void readColumns(const SqliteStatement &row, CacheEntry &entry)
{
    entry.size = row.columnBytes(3);
    // Session cookies are never written, so every stored cookie expires.
    entry.expires = fileTimeFromUnixSeconds(row.columnInt64(4));
}

constexpr CookieLayout kLayout { "moz_cookies", "host", listingSql, readColumns };

} // namespace

WebKitCookieSource::WebKitCookieSource(const HomeContext &home, std::string databasePath,
    std::vector<std::string> applicationFolders, std::string description)
    : CookieDatabaseSource(
        kLayout, home, std::move(databasePath), std::move(applicationFolders), std::move(description))
{
}

} // namespace quillet::urlcache::webkit
