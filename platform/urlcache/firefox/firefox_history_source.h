#pragma once
// The browsing history of one Firefox profile (places.sqlite): one entry per
// visited address, "Visited: <url>".

#include "../cache_source.h"
#include "../sqlite/kept_database.h"

#include <string>

namespace quillet::urlcache::firefox {

class FirefoxHistorySource final : public CacheSource {
public:
    FirefoxHistorySource(std::string profileDir, std::string description);

    std::string description() const override { return m_description; }
    // Reads a private snapshot, as Firefox holds places.sqlite exclusively.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    // Removes the address's visits. The page itself goes only when nothing
    // else (a bookmark, a keyword) refers to it; otherwise it stays with its
    // visit data cleared. Refused while Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    std::string m_profileDir;
    std::string m_databasePath;
    std::string m_description;
    KeptDatabase m_database{m_databasePath}; // across a series of deletions
};

} // namespace quillet::urlcache::firefox
