#pragma once
// The cookies of one Firefox profile (cookies.sqlite): one entry per cookie,
// addressed "Cookie:<name>@<host><path>".

#include "profile_database.h"

#include <string>

namespace quillet::urlcache::firefox {

class FirefoxCookieSource final : public ProfileDatabaseSource {
public:
    FirefoxCookieSource(const HomeContext &home, const std::string &profileDir, std::string description);

    // Reads a private snapshot: Firefox keeps the file locked and recent
    // writes in its WAL while it runs.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    // Deletes the cookie rows with that address; refused while Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
};

} // namespace quillet::urlcache::firefox
