/*
 * Opens a source's database for deleting from it, or gives the DeleteOutcome that says why not.
 */
#include "database_source.h"

#include "sqlite/store_database.h"

#include <optional>
#include <utility>

namespace quillet::urlcache {

DatabaseSource::DatabaseSource(std::string databasePath, std::string description)
    : m_databasePath(std::move(databasePath)), m_description(std::move(description))
{
}

Result<SqliteDatabase, DeleteOutcome> DatabaseSource::openForDeletion() const
{
    // Asked first, so the database of a running application is not opened for change here.
    if (applicationRuns())
        return DeleteOutcome::InUse;
    std::optional<SqliteDatabase> database = openStoreDatabaseForChange(m_databasePath);
    // The failed open carries no reason, so the path is looked at again to choose one.
    if (!database)
        return isReachableRegularFile(m_databasePath) ? DeleteOutcome::Failed : DeleteOutcome::NotFound;
    return std::move(*database);
}

} // namespace quillet::urlcache
