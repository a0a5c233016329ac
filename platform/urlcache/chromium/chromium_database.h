#pragma once
// What the database sources of one Chromium-engine store (cookies, history,
// an embedding application's own history) share: the lock that tells whether
// the application runs, and their SQLite file.

#include "singleton_lock.h"
#include <urlcache/source/database_source.h>

#include <string>

namespace quillet::urlcache::chromium {

class ChromiumDatabaseSource : public DatabaseSource {
protected:
    ChromiumDatabaseSource(
        const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description);

    bool applicationRuns() const override;
    // The browser keeps cookies and visits in memory and writes them out
    // later: while it runs, its file does not tell what it holds.
    bool copyTellsWhileItRuns() const override { return false; }

private:
    ChromiumStoreLock m_lock;
};

} // namespace quillet::urlcache::chromium
