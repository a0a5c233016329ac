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
    // Deletes the one cookie row of that address with that key: its partition
    // and source, as listed.
    DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override;

private:
    DeleteOutcome deleteCookies(std::string_view address, std::string_view key);
};

} // namespace quillet::urlcache::chromium
