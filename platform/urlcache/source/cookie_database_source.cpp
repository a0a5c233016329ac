#include "cookie_database_source.h"

#include "entry_types.h"
#include "sqlite_row_cursor.h"

namespace quillet::urlcache {

std::unique_ptr<EntryCursor> openCookieCursor(
    const HomeContext &home, const std::string &databasePath, const CookieLayout &layout)
{
    std::unique_ptr<SqliteSnapshot> snapshot = SqliteSnapshot::take(home, databasePath, layout.table).valueOr(nullptr);
    if (!snapshot)
        return nullptr;
    std::vector<std::string> keyColumns = cookieKeyColumns(snapshot->database(), layout.table, layout.hostColumn);
    const std::string sql = layout.listingSql(snapshot->database(), keyColumnsSelection(keyColumns));
    if (sql.empty())
        return nullptr;
    return SqliteRowCursor::open(std::move(snapshot), sql,
        [databasePath, keyColumns = std::move(keyColumns), readColumns = layout.readColumns](
            const SqliteStatement &row, CacheEntry &entry) {
            if (row.columnIsNull(0) || row.columnIsNull(1) || row.columnIsNull(2))
                return false;
            // The one address codec of every engine: bytes that cannot be shown
            // as they are come escaped, so the address names this row and no other.
            formatCookieAddress(entry.url, row.columnTextView(0), row.columnTextView(1), row.columnTextView(2));
            entry.localFileName = databasePath;
            entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            readColumns(row, entry);
            // The key columns close the row.
            readCookieKey(row, row.columnCount() - static_cast<int>(keyColumns.size()), keyColumns, entry.key);
            return true;
        });
}

} // namespace quillet::urlcache
