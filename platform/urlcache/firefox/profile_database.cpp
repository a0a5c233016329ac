#include "profile_database.h"

#include "../sqlite/store_database.h"
#include "parent_lock.h"

#include <optional>
#include <utility>

namespace quillet::urlcache::firefox {

ProfileDatabaseSource::ProfileDatabaseSource(std::string profileDir, std::string_view databaseName,
                                             std::string description)
    : m_profileDir(std::move(profileDir)), m_databasePath(m_profileDir + '/' + std::string(databaseName)),
      m_description(std::move(description))
{
}

Result<SqliteDatabase, DeleteOutcome> ProfileDatabaseSource::openForDeletion() const
{
    if (profileLockState(m_profileDir) != ProfileLock::Free)
        return DeleteOutcome::InUse;
    std::optional<SqliteDatabase> database = openStoreDatabaseForChange(m_databasePath);
    if (!database)
        return isReachableRegularFile(m_databasePath) ? DeleteOutcome::Failed : DeleteOutcome::NotFound;
    return std::move(*database);
}

} // namespace quillet::urlcache::firefox
