#include "sqlite_row_cursor.h"

namespace quillet::urlcache {

std::unique_ptr<SqliteRowCursor> SqliteRowCursor::open(
    std::unique_ptr<SqliteSnapshot> snapshot, std::string_view sql, RowMapper mapper)
{
    if (!snapshot)
        return nullptr;
    SqliteStatement statement = snapshot->database().prepare(sql);
    if (!statement.isValid())
        return nullptr;
    return std::unique_ptr<SqliteRowCursor>(
        new SqliteRowCursor(std::move(snapshot), std::move(statement), std::move(mapper)));
}

SqliteRowCursor::SqliteRowCursor(std::unique_ptr<SqliteSnapshot> snapshot, SqliteStatement statement, RowMapper mapper)
    : m_snapshot(std::move(snapshot))
    , m_statement(std::move(statement))
    , m_mapper(std::move(mapper))
{
}

bool SqliteRowCursor::next(CacheEntry &entry)
{
    while (!m_done) {
        if (m_statement.step() != SqliteStatement::Step::Row) {
            // The end, or a damaged page: what was read stays listed.
            m_done = true;
            break;
        }
        // Cleared field by field: the texts keep their buffers from row to row.
        entry.url.clear();
        entry.localFileName.clear();
        entry.type = 0;
        entry.size = 0;
        entry.lastModified = entry.expires = entry.lastAccess = entry.lastSync = 0;
        if (m_mapper(m_statement, entry))
            return true;
    }
    return false;
}

} // namespace quillet::urlcache
