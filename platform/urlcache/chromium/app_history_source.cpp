#include "app_history_source.h"

#include <urlcache/source/entry_types.h>
#include <urlcache/source/sqlite_row_cursor.h>

#include <limits>
#include <vector>

namespace quillet::urlcache::chromium {

namespace {

constexpr std::string_view kVisitedPrefix = "Visited: ";

struct Layout {
    const char *table; // one row per visit
    const char *timeColumn;
    std::int64_t perSecond; // units of the time column in one second
    // Tables keyed by the address that only serve this history (completion lists).
    std::vector<const char *> alsoKeyedByUrl;
};

const Layout &layoutOf(AppHistoryFormat format)
{
    static const Layout kQutebrowser { "History", "atime", 1, { "CompletionHistory" } };
    static const Layout kFalkon { "history", "date", 1000, {} };
    return format == AppHistoryFormat::Falkon ? kFalkon : kQutebrowser;
}

} // namespace

AppHistorySource::AppHistorySource(const HomeContext &home, std::string databasePath, AppHistoryFormat format,
    ChromiumStoreLock lock, std::string description)
    : ChromiumDatabaseSource(home, std::move(databasePath), std::move(lock), std::move(description))
    , m_format(format)
{
}

std::unique_ptr<EntryCursor> AppHistorySource::openCursor()
{
    endDeletionSeries();
    const Layout &layout = layoutOf(m_format);
    const std::string sql = std::string("SELECT url, max(") + layout.timeColumn + ") FROM " + layout.table
        + " WHERE url IS NOT NULL GROUP BY url";
    const std::int64_t perSecond = layout.perSecond;
    return SqliteRowCursor::open(SqliteSnapshot::take(home(), databasePath(), layout.table).valueOr(nullptr), sql,
        [databasePath = databasePath(), perSecond](const SqliteStatement &row, CacheEntry &entry) {
            entry.url = kVisitedPrefix;
            entry.url += row.columnTextView(0);
            entry.localFileName = databasePath;
            entry.type = plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            const std::int64_t perMicro = 1000000 / perSecond;
            const std::int64_t time = row.columnInt64(1);
            // A time past any real date would overflow: shown as unknown.
            entry.lastModified = time < std::numeric_limits<std::int64_t>::max() / 10 / perMicro
                ? fileTimeFromUnixMicros(time * perMicro)
                : 0;
            entry.lastAccess = entry.lastModified;
            return true;
        });
}

DeleteOutcome AppHistorySource::deleteEntries(std::string_view address)
{
    if (address.substr(0, kVisitedPrefix.size()) != kVisitedPrefix)
        return DeleteOutcome::NotFound;
    const std::string_view url = address.substr(kVisitedPrefix.size());
    const Layout &layout = layoutOf(m_format);
    const std::string whereUrl = std::string(" FROM ") + layout.table + " WHERE url = ?1";
    const auto holds = [&](const SqliteDatabase &database) {
        SqliteStatement probe = database.prepare("SELECT 1" + whereUrl);
        return probe.bindText(1, url) && probe.step() == SqliteStatement::Step::Row;
    };
    const auto remove = [&](const KeptDatabase::Use &kept) {
        const SqliteDatabase &database = *kept;
        SqliteTransaction transaction(database);
        if (!transaction.isActive())
            return DeleteOutcome::Failed;
        SqliteStatement statement = database.prepare("DELETE" + whereUrl);
        if (!statement.bindText(1, url) || statement.step() != SqliteStatement::Step::Done)
            return DeleteOutcome::Failed;
        if (database.changes() == 0)
            return DeleteOutcome::NotFound; // rolled back: nothing was written
        for (const char *table : layout.alsoKeyedByUrl) {
            if (!database.hasTable(table))
                continue;
            SqliteStatement also = database.prepare(std::string("DELETE FROM ") + table + " WHERE url = ?1");
            if (!also.bindText(1, url) || also.step() != SqliteStatement::Step::Done)
                return DeleteOutcome::Failed;
        }
        return transaction.commit() ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
    };
    return deleteHeldAddress({ layout.table, holds }, remove);
}

} // namespace quillet::urlcache::chromium
