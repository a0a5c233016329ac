#pragma once
// What the database sources of one Firefox profile (cookies, history) share:
// the profile folder, whose lock tells whether Firefox runs, their SQLite file
// in it, and how that file is opened for a deletion.

#include "../cache_source.h"
#include "../result.h"
#include "../sqlite/sqlite_database.h"

#include <string>
#include <string_view>

namespace quillet::urlcache::firefox {

class ProfileDatabaseSource : public CacheSource {
public:
    std::string description() const final { return m_description; }

protected:
    // `databaseName` is the file's name in `profileDir`, e.g. "cookies.sqlite".
    ProfileDatabaseSource(std::string profileDir, std::string_view databaseName, std::string description);

    const std::string &profileDir() const { return m_profileDir; }
    const std::string &databasePath() const { return m_databasePath; }
    // The database opened for a change, or why not: InUse while Firefox runs
    // (nothing is opened then, not even to look: it holds the file locked and
    // its rows in memory), Failed when the file is there but does not open,
    // NotFound when it is not there.
    Result<SqliteDatabase, DeleteOutcome> openForDeletion() const;

private:
    std::string m_profileDir;
    std::string m_databasePath;
    std::string m_description;
};

} // namespace quillet::urlcache::firefox
