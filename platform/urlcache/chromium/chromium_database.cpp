/*
 * Lets the database sources built on it tell whether the application runs, by asking the store
 * lock they hand over at construction.
 */
#include "chromium_database.h"

#include <utility>

namespace quillet::urlcache::chromium {

ChromiumDatabaseSource::ChromiumDatabaseSource(
    const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description)
    : DatabaseSource(home, std::move(databasePath), std::move(description))
    , m_lock(std::move(lock))
{
}

bool ChromiumDatabaseSource::applicationRuns() const
{
    return isChromiumStoreInUse(m_lock);
}

} // namespace quillet::urlcache::chromium
