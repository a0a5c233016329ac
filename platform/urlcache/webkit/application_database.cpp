/*
 * Ties a database source to its application: DatabaseSource gets the file, an ApplicationGuard
 * gets the folders, and that guard answers whether the application runs.
 */
#include "application_database.h"

#include <utility>

namespace quillet::urlcache::webkit {

ApplicationDatabaseSource::ApplicationDatabaseSource(const HomeContext &home, std::string databasePath,
    std::vector<std::string> applicationFolders, std::string description)
    : DatabaseSource(home, std::move(databasePath), std::move(description))
    , m_application(home, std::move(applicationFolders))
{
}

bool ApplicationDatabaseSource::applicationRuns() const
{
    return m_application.applicationRuns();
}

} // namespace quillet::urlcache::webkit
