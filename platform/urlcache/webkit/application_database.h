#pragma once
// What the database sources of one WebKitGTK application (cookies, history)
// share: the application's folders, whose open files tell whether it runs,
// and their SQLite file.

#include "application_guard.h"
#include <urlcache/source/database_source.h>

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

class ApplicationDatabaseSource : public DatabaseSource {
protected:
    ApplicationDatabaseSource(const HomeContext &home, std::string databasePath,
        std::vector<std::string> applicationFolders, std::string description);

    bool applicationRuns() const override;

private:
    ApplicationGuard m_application;
};

} // namespace quillet::urlcache::webkit
