#pragma once
// Lists and deletes cookie rows by the columns their address names and by
// their key (entry_key.h). Both browsers keep a cookie's host, name and path
// in columns of one table with a unique index over them and the columns that
// tell a cookie's copies apart (Firefox's origin attributes, Chromium's
// partition site and source), so a deletion is a few index look-ups.

#include "cache_source.h"
#include "entry_address.h"
#include <urlcache/sqlite/sqlite_database.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

// The columns of the unique index of `table` over `hostColumn`, name and
// path, but for name and path, in the index's order: what a cookie's key is
// made of. The host is among them: an address whose name holds '@' and '/'
// reads with more than one host, and the key names the row's own. Empty for
// schemas without such an index.
std::vector<std::string> cookieKeyColumns(
    const SqliteDatabase &db, std::string_view table, std::string_view hostColumn);

// ", "c1", "c2"" for a listing query that reads the key columns after its own.
std::string keyColumnsSelection(const std::vector<std::string> &columns);

// Writes into `key` the key of the row `row` stands on, whose key columns
// start at result column `first`.
void readCookieKey(const SqliteStatement &row, int first, const std::vector<std::string> &columns, std::string &key);

// Whether `table` has a row that deleteCookieRows() with the same arguments
// would delete: the look-up of an address in a copy of the database.
bool holdsCookieRows(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn,
    const std::vector<CookieAddress> &readings, std::string_view key = {});

// In one transaction, deletes the rows of `table` that one of `readings` names
// by `hostColumn`, `name` and `path` and whose key columns hold what `key`
// says (entry_key.h; an empty key names every row of the address). NotFound
// (and nothing written) when no row matches, also when the key cannot be read
// or names other columns than the table's unique key (cookieKeyColumns). The
// table and column names are the caller's constants.
DeleteOutcome deleteCookieRows(const SqliteDatabase &db, std::string_view table, std::string_view hostColumn,
    const std::vector<CookieAddress> &readings, std::string_view key = {});

} // namespace quillet::urlcache
