#pragma once
// The browsing history of one Firefox profile (places.sqlite): one entry per
// visited address, "Visited: <url>".

#include "places_cleanup.h"
#include "profile_database.h"

#include <cstdint>
#include <mutex>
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
    // visit data cleared. Refused while Firefox runs, unless the database
    // does not hold the address.
    DeleteOutcome deleteEntries(std::string_view url) override;

protected:
    // Attaches favicons.sqlite before the batch's transaction begins.
    void prepareBatch(const KeptDatabase::Use &database) override;

private:
    // Attaches favicons.sqlite to the kept connection (KeptDatabase::Use::
    // attach()), once for the connection's life; false when there is none to
    // attach. Only between transactions.
    bool attachFavicons(const KeptDatabase::Use &places) const;

    std::mutex m_lock; // one deletion at a time works with the removal's SQL
    // The removal's SQL for the kept connection, worked out once for it.
    PlacesRemoval m_removal;
    std::uint64_t m_removalGeneration = 0; // the connection it is for; 0: none
    bool m_removalWithFavicons = false;
};

} // namespace quillet::urlcache::firefox
