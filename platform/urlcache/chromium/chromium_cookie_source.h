#pragma once
// The cookie database of one Chromium profile (`Cookies`, SQLite). Each row is
// one entry with the address "Cookie:<name>@<host><path>", keyed by its
// partition and source. Listing reads a private snapshot; deleting opens the
// real file while the browser is closed.

#include "chromium_database.h"
#include <urlcache/source/cookie_database_source.h>

#include <string>

namespace quillet::urlcache::chromium {

class ChromiumCookieSource final : public CookieDatabaseSource<ChromiumDatabaseSource> {
public:
    ChromiumCookieSource(
        const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description);
};

} // namespace quillet::urlcache::chromium
