#pragma once
// What every source backed by one SQLite file of an application shares (a
// cookie or history database): its path, its description, and how it is
// opened for a deletion once the application is known to be closed.

#include "../kit/result.h"
#include "../sqlite/kept_database.h"
#include "cache_source.h"

#include <string>

namespace quillet::urlcache {

class DatabaseSource : public CacheSource {
public:
    std::string description() const final { return m_description; }

protected:
    DatabaseSource(const HomeContext &home, std::string databasePath, std::string description);

    const std::string &databasePath() const { return m_databasePath; }
    // The home the database belongs to: its owner and its link rule.
    const HomeContext &home() const { return m_home; }
    // Whether the application that owns the database runs, as its own lock
    // or its processes tell.
    virtual bool applicationRuns() const = 0;
    // The database opened for a change, or why not: InUse while the
    // application runs (nothing is opened then, not even to look: it holds the
    // file locked and its rows in memory), Failed when the file is there but
    // does not open, NotFound when it is not there. The connection is kept
    // for the deletions that follow closely.
    Result<KeptDatabase::Use, DeleteOutcome> openForDeletion();
    // A walk ends the series of deletions before it: the kept connection closes.
    void endDeletionSeries() { m_database.close(); }

private:
    HomeContext m_home;
    std::string m_databasePath;
    std::string m_description;
    KeptDatabase m_database { m_home, m_databasePath };
};

} // namespace quillet::urlcache
