#pragma once
// The cookie database of one Chromium profile (`Cookies`, SQLite). Each row is
// one entry with the address "Cookie:<name>@<host><path>". Listing reads a
// private snapshot; deleting opens the real file while the browser is closed.

#include "../kit/home_context.h"
#include "../source/cache_source.h"
#include "../sqlite/kept_database.h"
#include "singleton_lock.h"

#include <string>

namespace quillet::urlcache::chromium {

class ChromiumCookieSource final : public CacheSource {
public:
    ChromiumCookieSource(
        const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    HomeContext m_home;
    std::string m_databasePath;
    ChromiumStoreLock m_lock; // tells whether the application runs
    std::string m_description;
    KeptDatabase m_database { m_home, m_databasePath }; // across a series of deletions
};

} // namespace quillet::urlcache::chromium
