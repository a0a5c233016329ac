#pragma once
// The cookies of one WebKitGTK application kept by libsoup in SQLite
// (`cookies.sqlite`, luakit's `cookies.db`): a `moz_cookies` table with the
// expiry in seconds since 1970 and no creation time. One entry per cookie,
// addressed "Cookie:<name>@<host><path>".

#include "application_database.h"
#include <urlcache/source/cookie_database_source.h>

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

class WebKitCookieSource final : public CookieDatabaseSource<ApplicationDatabaseSource> {
public:
    WebKitCookieSource(const HomeContext &home, std::string databasePath, std::vector<std::string> applicationFolders,
        std::string description);
};

} // namespace quillet::urlcache::webkit
