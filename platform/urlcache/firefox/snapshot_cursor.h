#pragma once
// Walks the rows of one query over a private snapshot of a SQLite store,
// turning each row into an entry; rows that do not make an entry are skipped.

#include "../cache_source.h"
#include "../sqlite/sqlite_snapshot.h"

#include <functional>
#include <memory>

namespace quillet::urlcache::firefox {

class SnapshotCursor final : public EntryCursor {
public:
    using RowReader = std::function<bool(const SqliteStatement &row, CacheEntry &entry)>;

    SnapshotCursor(std::unique_ptr<SqliteSnapshot> snapshot, SqliteStatement query, RowReader reader);
    bool next(CacheEntry &entry) override;

private:
    // Declared first so that it outlives the statement that reads from it.
    std::unique_ptr<SqliteSnapshot> m_snapshot;
    SqliteStatement m_query;
    RowReader m_reader;
    bool m_done = false;
};

// A cursor over nothing: for a store that is missing or cannot be read.
class EmptyCursor final : public EntryCursor {
public:
    bool next(CacheEntry &) override { return false; }
};

} // namespace quillet::urlcache::firefox
