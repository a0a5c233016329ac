#include "app_history_source.h"

#include "../source/entry_types.h"
#include "../source/sqlite_row_cursor.h"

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
    : m_home(home)
    , m_databasePath(std::move(databasePath))
    , m_format(format)
    , m_lock(std::move(lock))
    , m_description(std::move(description))
{
}

std::unique_ptr<EntryCursor> AppHistorySource::openCursor()
{
    const Layout &layout = layoutOf(m_format);
    const std::string sql = std::string("SELECT url, max(") + layout.timeColumn + ") FROM " + layout.table
        + " WHERE url IS NOT NULL GROUP BY url";
    const std::int64_t perSecond = layout.perSecond;
    return SqliteRowCursor::open(SqliteSnapshot::take(m_home, m_databasePath, layout.table).valueOr(nullptr), sql,
        [databasePath = m_databasePath, perSecond](const SqliteStatement &row, CacheEntry &entry) {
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

    // Whether the address is here at all, from a snapshot: the application may
    // hold the file locked, and its open files are only looked at when needed.
    {
        const auto snapshot = SqliteSnapshot::take(m_home, m_databasePath, layout.table).valueOr(nullptr);
        if (!snapshot)
            return DeleteOutcome::NotFound;
        SqliteStatement probe = snapshot->database().prepare("SELECT 1" + whereUrl);
        if (!probe.bindText(1, url) || probe.step() != SqliteStatement::Step::Row)
            return DeleteOutcome::NotFound;
    }
    if (isChromiumStoreInUse(m_lock))
        return DeleteOutcome::InUse;

    auto db = SqliteDatabase::open(m_databasePath, SqliteDatabase::Mode::ReadWrite);
    if (!db)
        return DeleteOutcome::Failed;
    db->setBusyTimeout();
    SqliteTransaction transaction(*db);
    if (!transaction.isActive())
        return DeleteOutcome::Failed;
    SqliteStatement remove = db->prepare("DELETE" + whereUrl);
    if (!remove.bindText(1, url) || remove.step() != SqliteStatement::Step::Done)
        return DeleteOutcome::Failed;
    if (db->changes() == 0)
        return DeleteOutcome::NotFound; // rolled back: nothing was written
    for (const char *table : layout.alsoKeyedByUrl) {
        if (!db->hasTable(table))
            continue;
        SqliteStatement also = db->prepare(std::string("DELETE FROM ") + table + " WHERE url = ?1");
        if (!also.bindText(1, url) || also.step() != SqliteStatement::Step::Done)
            return DeleteOutcome::Failed;
    }
    return transaction.commit() ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
}

} // namespace quillet::urlcache::chromium
