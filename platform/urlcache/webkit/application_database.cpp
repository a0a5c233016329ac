#include "application_database.h"

#include "application_guard.h"

#include <utility>

namespace quillet::urlcache::webkit {

ApplicationDatabaseSource::ApplicationDatabaseSource(const HomeContext &home, std::string databasePath,
    std::vector<std::string> applicationFolders, std::string description)
    : DatabaseSource(home, std::move(databasePath), std::move(description))
    , m_applicationFolders(std::move(applicationFolders))
{
}

bool ApplicationDatabaseSource::applicationRuns() const
{
    return webkit::applicationRuns(home(), m_applicationFolders);
}

} // namespace quillet::urlcache::webkit
