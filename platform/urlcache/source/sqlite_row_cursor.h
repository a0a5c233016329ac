#pragma once
// An entry cursor over the rows of one query on a database snapshot: each row
// becomes one entry through a mapping function. The snapshot lives as long as
// the cursor, so the rows stay fixed however the browser changes its file.

#include "cache_source.h"
#include <urlcache/sqlite/sqlite_snapshot.h>

#include <functional>
#include <memory>

namespace quillet::urlcache {

class SqliteRowCursor final : public EntryCursor {
public:
    // Fills an entry from the current row; false leaves the row out.
    using RowMapper = std::function<bool(const SqliteStatement &row, CacheEntry &entry)>;

    // Null when the query does not compile on this snapshot.
    static std::unique_ptr<SqliteRowCursor> open(
        std::unique_ptr<SqliteSnapshot> snapshot, std::string_view sql, RowMapper mapper);

    bool next(CacheEntry &entry) override;

private:
    SqliteRowCursor(std::unique_ptr<SqliteSnapshot> snapshot, SqliteStatement statement, RowMapper mapper);

    // Declared first so it is destroyed last, after the statement on it.
    std::unique_ptr<SqliteSnapshot> m_snapshot;
    SqliteStatement m_statement;
    RowMapper m_mapper;
    bool m_done = false;
};

} // namespace quillet::urlcache
