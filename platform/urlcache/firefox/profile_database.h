#pragma once
// Opens a profile's own SQLite file for a deletion, once its Firefox is known
// to be closed, under the same rules as every store database.

#include "../sqlite/store_database.h"

#include <optional>
#include <string>

namespace quillet::urlcache::firefox {

inline std::optional<SqliteDatabase> openProfileDatabaseForChange(const std::string &path)
{
    return openStoreDatabaseForChange(path);
}

// Whether `path` is a regular file that the link rule lets us reach.
inline bool isRegularFile(const std::string &path)
{
    return isReachableRegularFile(path);
}

} // namespace quillet::urlcache::firefox
