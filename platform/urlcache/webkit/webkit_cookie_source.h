#pragma once
// The cookies of one WebKitGTK application kept by libsoup in SQLite
// (`cookies.sqlite`, luakit's `cookies.db`): a `moz_cookies` table with the
// expiry in seconds since 1970 and no creation time. One entry per cookie,
// addressed "Cookie:<name>@<host><path>".

#include "application_database.h"

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

class WebKitCookieSource final : public ApplicationDatabaseSource {
public:
    WebKitCookieSource(const HomeContext &home, std::string databasePath, std::vector<std::string> applicationFolders,
        std::string description);

    // Reads a private snapshot of the database.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    // Deletes the cookie rows with that address; refused while the application runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
};

} // namespace quillet::urlcache::webkit
