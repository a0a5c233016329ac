#pragma once
// A profile's own SQLite files are changed under the same rules as every
// store database (sqlite/store_database.h).

#include "../sqlite/store_database.h"

#include <optional>
#include <string>

namespace quillet::urlcache::firefox {

// Whether `path` is a regular file that the link rule lets us reach.
inline bool isRegularFile(const std::string &path)
{
    return isReachableRegularFile(path);
}

} // namespace quillet::urlcache::firefox
