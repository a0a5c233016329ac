#pragma once
// The browsing history of one Firefox profile (places.sqlite): one entry per
// visited address, "Visited: <url>".

#include "profile_database.h"

#include <string>

namespace quillet::urlcache::firefox {

class FirefoxHistorySource final : public ProfileDatabaseSource {
public:
    FirefoxHistorySource(const HomeContext &home, const std::string &profileDir, std::string description);

    // Reads a private snapshot, as Firefox holds places.sqlite exclusively.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    // Removes the address's visits. The page itself goes only when nothing
    // else (a bookmark, a keyword) refers to it; otherwise it stays with its
    // visit data cleared. Refused while Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
};

} // namespace quillet::urlcache::firefox
