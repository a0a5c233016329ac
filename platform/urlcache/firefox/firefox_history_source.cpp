#include "firefox_history_source.h"

#include "firefox_time.h"
#include "places_cleanup.h"
#include <urlcache/source/entry_address.h>
#include <urlcache/source/entry_types.h>
#include <urlcache/source/sqlite_row_cursor.h>

namespace quillet::urlcache::firefox {

namespace {

// Pages with visits; bookmarks never visited are not history. The table is
// read straight through: the index on last_visit_date would only add lookups.
std::string listSql()
{
    return std::string("SELECT p.url, COALESCE(p.last_visit_date,"
                       " (SELECT MAX(v.visit_date) FROM moz_historyvisits v WHERE v.place_id = p.id))"
                       " FROM moz_places p NOT INDEXED WHERE p.url IS NOT NULL AND ")
        + kVisitedPageSql;
}

bool readVisit(const SqliteStatement &row, const std::string &databasePath, CacheEntry &entry)
{
    const std::string_view url = row.columnTextView(0);
    if (url.empty())
        return false;
    formatVisitedAddress(entry.url, url);
    entry.localFileName = databasePath;
    entry.type = plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.lastModified = fileTimeFromPrTime(row.columnInt64(1));
    entry.lastAccess = entry.lastModified;
    return true;
}

} // namespace

FirefoxHistorySource::FirefoxHistorySource(
    const HomeContext &home, const std::string &profileDir, std::string description)
    : ProfileDatabaseSource(home, profileDir, "places.sqlite", std::move(description))
{
}

std::unique_ptr<EntryCursor> FirefoxHistorySource::openCursor()
{
    endDeletionSeries();
    std::unique_ptr<SqliteSnapshot> snapshot
        = SqliteSnapshot::take(home(), databasePath(), "moz_places").valueOr(nullptr);
    // The copy is ours alone, so nothing can shrink it under a mapping: pages
    // read straight from the mapping instead of each being copied by a read call.
    if (snapshot)
        snapshot->database().execute("PRAGMA mmap_size = 1073741824");
    return SqliteRowCursor::open(std::move(snapshot), listSql(),
        [path = databasePath()](const SqliteStatement &row, CacheEntry &entry) { return readVisit(row, path, entry); });
}

bool FirefoxHistorySource::attachFavicons(const KeptDatabase::Use &places) const
{
    // Attached, it is written as places.sqlite is, and checked the same way
    // at every use of the connection.
    return places.attach(profileDir() + "/favicons.sqlite", kFaviconsSchema);
}

void FirefoxHistorySource::prepareBatch(const KeptDatabase::Use &database)
{
    attachFavicons(database);
}

DeleteOutcome FirefoxHistorySource::deleteEntries(std::string_view url)
{
    if (addressKind(url) != AddressKind::Visited)
        return DeleteOutcome::NotFound;
    const std::optional<std::string> stored = visitedUrlOf(url);
    if (!stored)
        return DeleteOutcome::NotFound;
    const std::string_view page = *stored;
    const auto holds = [page](const SqliteDatabase &database) {
        return database.hasTable("moz_places") && hasVisitedPage(database, page);
    };
    const std::lock_guard guard(m_lock);
    return deleteHeldAddress({ "moz_places", holds }, [&](const KeptDatabase::Use &places) {
        SqliteDatabase &database = *places;
        // A look by the address's hash first: an address that is not here
        // writes nothing, not even the favicons database's attachment.
        if (!holds(database))
            return DeleteOutcome::NotFound;
        // Changes stay in the WAL files of both databases: no checkpoint for each deletion.
        database.leaveWalOnClose();
        const bool favicons = attachFavicons(places);
        if (m_removalGeneration != places.generation() || m_removalWithFavicons != favicons) {
            m_removal = planPlacesRemoval(database, favicons);
            m_removalGeneration = places.generation();
            m_removalWithFavicons = favicons;
        }
        switch (removePageVisits(database, page, m_removal)) {
        case PlacesCleanup::Removed:
            return DeleteOutcome::Deleted;
        case PlacesCleanup::NothingToRemove:
            return DeleteOutcome::NotFound;
        case PlacesCleanup::Failed:
            break;
        }
        return DeleteOutcome::Failed;
    });
}

} // namespace quillet::urlcache::firefox
