#include "database_source.h"

#include "../sqlite/sqlite_snapshot.h"
#include "../sqlite/store_database.h"

#include <utility>

namespace quillet::urlcache {

DatabaseSource::DatabaseSource(const HomeContext &home, std::string databasePath, std::string description)
    : m_home(home)
    , m_databasePath(std::move(databasePath))
    , m_description(std::move(description))
{
}

Result<KeptDatabase::Use, DeleteOutcome> DatabaseSource::openForDeletion()
{
    if (applicationRuns())
        return DeleteOutcome::InUse;
    KeptDatabase::Use database = m_database.use();
    if (!database)
        return isReachableRegularFile(m_home, m_databasePath) ? DeleteOutcome::Failed : DeleteOutcome::NotFound;
    return database;
}

DeleteOutcome DatabaseSource::deleteHeldAddress(const AddressLookup &lookup, const Change &change)
{
    if (applicationRuns())
        return snapshotHolds(lookup) ? DeleteOutcome::InUse : DeleteOutcome::NotFound;
    DeleteOutcome outcome = DeleteOutcome::Failed;
    {
        const KeptDatabase::Use database = m_database.use();
        if (database)
            outcome = change(*database);
    }
    if (outcome != DeleteOutcome::Failed)
        return outcome;
    return snapshotHolds(lookup) ? DeleteOutcome::Failed : DeleteOutcome::NotFound;
}

bool DatabaseSource::snapshotHolds(const AddressLookup &lookup)
{
    // Copying opens and closes the database and its journal: a connection of
    // ours kept open meanwhile would lose its locks on them (they belong to
    // the process and the file, and go with any descriptor closed), and a
    // reader that then finds no lock rebuilds the WAL index under it.
    endDeletionSeries();
    const std::unique_ptr<SqliteSnapshot> snapshot
        = SqliteSnapshot::take(m_home, m_databasePath, lookup.table).valueOr(nullptr);
    return snapshot && lookup.holds(snapshot->database());
}

} // namespace quillet::urlcache
