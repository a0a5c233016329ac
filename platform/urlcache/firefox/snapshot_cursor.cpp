#include "snapshot_cursor.h"

namespace quillet::urlcache::firefox {

SnapshotCursor::SnapshotCursor(std::unique_ptr<SqliteSnapshot> snapshot, SqliteStatement query, RowReader reader)
    : m_snapshot(std::move(snapshot)), m_query(std::move(query)), m_reader(std::move(reader))
{
}

bool SnapshotCursor::next(CacheEntry &entry)
{
    while (!m_done) {
        // An error part-way ends this store's rows; the other stores go on.
        if (m_query.step() != SqliteStatement::Step::Row) {
            m_done = true;
            break;
        }
        entry = CacheEntry();
        if (m_reader(m_query, entry))
            return true;
    }
    return false;
}

} // namespace quillet::urlcache::firefox
