/*
 * Places the database file inside the profile folder and judges from that folder's lock whether
 * the browser runs.
 */
#include "profile_database.h"

#include "parent_lock.h"

#include <utility>

namespace quillet::urlcache::firefox {

ProfileDatabaseSource::ProfileDatabaseSource(
    const HomeContext &home, const std::string &profileDir, std::string_view databaseName, std::string description)
    : DatabaseSource(home, profileDir + '/' + std::string(databaseName), std::move(description))
    , m_profileDir(profileDir)
{
}

bool ProfileDatabaseSource::applicationRuns() const
{
    // A lock that could not be tested also counts as running.
    return profileLockState(m_profileDir) != ProfileLock::Free;
}

} // namespace quillet::urlcache::firefox
