#pragma once
// Removes one address's history from a places database the way Firefox's own
// history removal does. Firefox keeps visit counts, dates, origins and
// frecency current with TEMP triggers on its own connection; an outside
// connection has none, so that bookkeeping is done here by hand.

#include <urlcache/sqlite/sqlite_database.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache::firefox {

// SQL true for a page `p` of moz_places that is history: one with visits.
// Firefox keeps last_visit_date set exactly while a page has visits; the
// visits themselves are asked only where it is missing.
inline constexpr const char *kVisitedPageSql
    = "(p.last_visit_date IS NOT NULL OR EXISTS (SELECT 1 FROM moz_historyvisits v WHERE v.place_id = p.id))";

enum class PlacesCleanup {
    Removed, // the address's visits are gone
    NothingToRemove, // no page with that address has visits
    Failed, // nothing was changed
};

// Whether a page with that address is history.
bool hasVisitedPage(const SqliteDatabase &places, std::string_view url);

// The name under which the profile's favicons.sqlite is attached to the
// places database, for removals that take its mapping of the pages too.
inline constexpr const char *kFaviconsSchema = "quillet_favicons";

// In one transaction: removes the visits of every page with that address. A
// page that a bookmark or keyword refers to stays, its visit data cleared; any
// other such page goes with what hangs off it, and its origin with it when no
// page is left there. With `faviconsAttached`, the favicons database attached
// as kFaviconsSchema loses its mapping for removed pages too.
PlacesCleanup removePageVisits(const SqliteDatabase &places, std::string_view url, bool faviconsAttached);

// The SQL of a removal, worked out from the database's schema once: a series
// of removals on one connection, whose schema does not change meanwhile
// (KeptDatabase's generation), builds it once and runs it for every address.
struct PlacesRemoval {
    bool possible = false; // the database has pages and visits
    bool hasHashes = false; // pages are found by the address's hash first
    std::string collect; // fills temp.quillet_pages, up to the condition on the address
    std::vector<std::string> statements;
};
PlacesRemoval planPlacesRemoval(const SqliteDatabase &places, bool faviconsAttached);
// removePageVisits() with the SQL worked out before, for the same connection.
PlacesCleanup removePageVisits(const SqliteDatabase &places, std::string_view url, const PlacesRemoval &removal);

} // namespace quillet::urlcache::firefox
