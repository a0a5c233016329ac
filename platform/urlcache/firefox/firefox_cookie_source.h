#pragma once
// The cookies of one Firefox profile (cookies.sqlite): one entry per cookie,
// addressed "Cookie:<name>@<host><path>".

#include "../cache_source.h"
#include "../sqlite/kept_database.h"

#include <string>

namespace quillet::urlcache::firefox {

class FirefoxCookieSource final : public CacheSource {
public:
    FirefoxCookieSource(std::string profileDir, std::string description);

    std::string description() const override { return m_description; }
    // Reads a private snapshot: Firefox keeps the file locked and recent
    // writes in its WAL while it runs.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    // Deletes the cookie rows with that address; refused while Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    std::string m_profileDir;
    std::string m_databasePath;
    std::string m_description;
    KeptDatabase m_database{m_databasePath}; // across a series of deletions
};

} // namespace quillet::urlcache::firefox
