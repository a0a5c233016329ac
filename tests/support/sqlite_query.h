#pragma once
// Reads a fixture database back with plain SQLite, read-only and independent
// of the code under test.

#include <cstdint>
#include <string>
#include <vector>

namespace quillet::test_support {

// The first column of the first row; -1 when there is no row. `text`, when
// the query has a parameter, is bound to ?1. Throws when the file cannot be
// opened or the query is wrong.
std::int64_t queryInt(const std::string &path, const std::string &sql, const std::string &text = {});
// The first column of the first row as text; "<error>" when there is none.
std::string queryText(const std::string &path, const std::string &sql);
// The first column of every row, "NULL" for a null; empty when the file or
// the query fails.
std::vector<std::string> queryRows(const std::string &path, const std::string &sql);

} // namespace quillet::test_support
