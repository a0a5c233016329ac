#pragma once
// The cookie database of one Chromium profile (`Cookies`, SQLite). Each row is
// one entry with the address "Cookie:<name>@<host><path>". Listing reads a
// private snapshot; deleting opens the real file while the browser is closed.

#include "chromium_database.h"

#include <string>

namespace quillet::urlcache::chromium {

class ChromiumCookieSource final : public ChromiumDatabaseSource {
public:
    ChromiumCookieSource(
        const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description);

    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    // Deletes the cookie rows with that address; refused while the application runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
};

} // namespace quillet::urlcache::chromium
