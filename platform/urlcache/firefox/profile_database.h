#pragma once
// Opens a profile's own SQLite file for a deletion, once its Firefox is known
// to be closed. A database that is a symbolic link is refused, so a change
// never lands outside the profile.

#include "../sqlite/sqlite_database.h"

#include <optional>
#include <string>

namespace quillet::urlcache::firefox {

std::optional<SqliteDatabase> openProfileDatabaseForChange(const std::string &path);

// Whether `path` is a regular file (not a link to one).
bool isRegularFile(const std::string &path);

} // namespace quillet::urlcache::firefox
