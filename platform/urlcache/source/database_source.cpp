#include "database_source.h"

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

} // namespace quillet::urlcache
