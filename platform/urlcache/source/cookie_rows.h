#pragma once
// Deletes cookie rows by the columns their address names. Both browsers keep
// a cookie's host, name and path in columns of one table with an index that
// starts with them, so a deletion is a few index look-ups.

#include "../sqlite/sqlite_database.h"
#include "cache_source.h"
#include "entry_address.h"

#include <string_view>
#include <vector>

namespace quillet::urlcache {

// In one transaction, deletes the rows of `table` that one of `readings` names
// by `hostColumn`, `name` and `path`. NotFound (and nothing written) when no
// row matches. The table and column names are the caller's constants.
DeleteOutcome deleteCookieRows(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn,
    const std::vector<CookieAddress> &readings);

} // namespace quillet::urlcache
