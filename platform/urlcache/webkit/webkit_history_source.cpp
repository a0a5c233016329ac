#include "webkit_history_source.h"

#include <urlcache/source/entry_address.h>
#include <urlcache/source/entry_types.h>
#include <urlcache/source/sqlite_row_cursor.h>

#include <unordered_map>
#include <utility>

namespace quillet::urlcache::webkit {

namespace {

constexpr std::int64_t kLargestSeconds = 100000000000; // 10^11
constexpr const char *kRemoveOrphanHost
    = "DELETE FROM hosts WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM urls WHERE host = ?1)";

const char *tableOf(HistoryFormat format)
{
    return format == HistoryFormat::Epiphany ? "urls" : "history";
}

std::string listSql(HistoryFormat format)
{
    // Epiphany keeps last_visit_time with every visit it adds; visits has no
    // index on its url column to look them up by.
    if (format == HistoryFormat::Epiphany)
        return "SELECT url, last_visit_time FROM urls WHERE url IS NOT NULL";
    return "SELECT uri, last_visit FROM history WHERE uri IS NOT NULL";
}

bool readVisit(const SqliteStatement &row, HistoryFormat format, const std::string &databasePath, CacheEntry &entry)
{
    const std::string_view url = row.columnTextView(0);
    if (url.empty())
        return false;
    formatVisitedAddress(entry.url, url); // the one address codec of every engine
    entry.localFileName = databasePath;
    entry.type = plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    const std::int64_t visited = row.columnInt64(1);
    entry.lastModified
        = format == HistoryFormat::Epiphany ? fileTimeFromEpiphanyTime(visited) : fileTimeFromUnixSeconds(visited);
    entry.lastAccess = entry.lastModified;
    return true;
}

bool holdsPage(const SqliteDatabase &database, HistoryFormat format, std::string_view page)
{
    const SqliteDatabase::Cached query
        = database.cached(format == HistoryFormat::Epiphany ? "SELECT 1 FROM urls WHERE url = ?1 LIMIT 1"
                                                            : "SELECT 1 FROM history WHERE uri = ?1 LIMIT 1");
    return query->isValid() && query->bindText(1, page) && query->step() == SqliteStatement::Step::Row;
}

// Runs one statement with the address bound as ?1.
bool run(const SqliteDatabase &database, const char *sql, std::string_view page)
{
    const SqliteDatabase::Cached statement = database.cached(sql);
    return statement->isValid() && statement->bindText(1, page) && statement->step() == SqliteStatement::Step::Done;
}

// Runs one statement with the numbers bound as ?1 (and ?2).
bool runWithIds(
    const SqliteDatabase &database, const char *sql, std::int64_t first, std::optional<std::int64_t> second = {})
{
    const SqliteDatabase::Cached statement = database.cached(sql);
    return statement->isValid() && statement->bindInt64(1, first) && (!second || statement->bindInt64(2, *second))
        && statement->step() == SqliteStatement::Step::Done;
}

// Epiphany's own removal of an address, by hand: an outside connection has
// foreign keys off, so the visits are removed explicitly rather than by
// cascade. The hosts' visit counts drop by the address's visits, and a host
// left without addresses goes, as Epiphany removes orphaned hosts. NotFound
// when the address is not there; the caller rolls back unless Deleted.
DeleteOutcome removeEpiphanyPage(const SqliteDatabase &database, std::string_view page)
{
    std::vector<std::int64_t> hosts;
    {
        SqliteStatement query = database.prepare("SELECT DISTINCT host FROM urls WHERE url = ?1");
        if (!query.isValid() || !query.bindText(1, page))
            return DeleteOutcome::Failed;
        SqliteStatement::Step step;
        while ((step = query.step()) == SqliteStatement::Step::Row)
            hosts.push_back(query.columnInt64(0));
        if (step != SqliteStatement::Step::Done)
            return DeleteOutcome::Failed;
    }
    if (hosts.empty())
        return DeleteOutcome::NotFound; // every row of the address gives one, a NULL host too
    if (!run(database,
            "UPDATE hosts SET visit_count = MAX(0, visit_count - (SELECT COALESCE(SUM(u.visit_count), 0)"
            " FROM urls u WHERE u.host = hosts.id AND u.url = ?1))"
            " WHERE id IN (SELECT host FROM urls WHERE url = ?1)",
            page)
        || !run(database, "DELETE FROM visits WHERE url IN (SELECT id FROM urls WHERE url = ?1)", page)
        || !run(database, "DELETE FROM urls WHERE url = ?1", page))
        return DeleteOutcome::Failed;
    for (const std::int64_t host : hosts) {
        if (!runWithIds(database, kRemoveOrphanHost, host))
            return DeleteOutcome::Failed;
    }
    return DeleteOutcome::Deleted;
}

DeleteOutcome removeLuakitPage(const SqliteDatabase &database, std::string_view page)
{
    if (!run(database, "DELETE FROM history WHERE uri = ?1", page))
        return DeleteOutcome::Failed;
    return database.changes() == 0 ? DeleteOutcome::NotFound : DeleteOutcome::Deleted;
}

// The address's removal in one transaction, committed only when it went.
DeleteOutcome removePage(const SqliteDatabase &database, HistoryFormat format, std::string_view page)
{
    SqliteTransaction transaction(database);
    if (!transaction.isActive())
        return DeleteOutcome::Failed;
    const DeleteOutcome outcome
        = format == HistoryFormat::Epiphany ? removeEpiphanyPage(database, page) : removeLuakitPage(database, page);
    if (outcome != DeleteOutcome::Deleted)
        return outcome; // rolled back: the database is as it was
    return transaction.commit() ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
}

} // namespace

std::uint64_t fileTimeFromEpiphanyTime(std::int64_t value)
{
    return value < kLargestSeconds ? fileTimeFromUnixSeconds(value) : fileTimeFromUnixMicros(value);
}

WebKitHistorySource::WebKitHistorySource(const HomeContext &home, std::string databasePath, HistoryFormat format,
    std::vector<std::string> applicationFolders, std::string description)
    : ApplicationDatabaseSource(home, std::move(databasePath), std::move(applicationFolders), std::move(description))
    , m_format(format)
{
}

std::unique_ptr<EntryCursor> WebKitHistorySource::openCursor()
{
    endDeletionSeries();
    {
        const std::lock_guard guard(m_lock);
        m_index.reset(); // it served the series that the walk ends
        m_indexGeneration = 0;
    }
    std::unique_ptr<SqliteSnapshot> snapshot
        = SqliteSnapshot::take(home(), databasePath(), tableOf(m_format)).valueOr(nullptr);
    return SqliteRowCursor::open(std::move(snapshot), listSql(m_format),
        [path = databasePath(), format = m_format](
            const SqliteStatement &row, CacheEntry &entry) { return readVisit(row, format, path, entry); });
}

DeleteOutcome WebKitHistorySource::removeIndexedPage(const KeptDatabase::Use &kept, std::string_view page)
{
    const SqliteDatabase &database = *kept;
    if (m_indexGeneration != kept.generation()) {
        m_index = EpiphanyHistoryIndex::read(database);
        m_indexGeneration = kept.generation();
    }
    if (!m_index)
        return removePage(database, HistoryFormat::Epiphany, page);
    const std::vector<EpiphanyHistoryIndex::UrlRow> rows = m_index->rowsOf(page);
    if (rows.empty())
        return DeleteOutcome::NotFound;
    // The same removal as removeEpiphanyPage's, each row found by its key.
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>> hosts; // visits, URL rows by host
    for (const auto &row : rows) {
        if (row.host) {
            hosts[*row.host].first += row.visitCount;
            ++hosts[*row.host].second;
        }
    }
    SqliteTransaction transaction(database);
    if (!transaction.isActive())
        return DeleteOutcome::Failed;
    for (const auto &[host, counts] : hosts) {
        if (!runWithIds(
                database, "UPDATE hosts SET visit_count = MAX(0, visit_count - ?2) WHERE id = ?1", host, counts.first))
            return DeleteOutcome::Failed;
    }
    for (const auto &row : rows) {
        for (const std::int64_t visit : m_index->visitsOf(row.id)) {
            if (!runWithIds(database, "DELETE FROM visits WHERE id = ?1", visit))
                return DeleteOutcome::Failed;
        }
        if (!runWithIds(database, "DELETE FROM urls WHERE id = ?1", row.id))
            return DeleteOutcome::Failed;
    }
    // A host left without addresses goes; one that keeps some is not looked at.
    for (const auto &[host, counts] : hosts) {
        if (m_index->urlsOfHost(host) <= counts.second && !runWithIds(database, kRemoveOrphanHost, host))
            return DeleteOutcome::Failed;
    }
    if (!transaction.commit())
        return DeleteOutcome::Failed;
    m_index->forget(page);
    return DeleteOutcome::Deleted;
}

DeleteOutcome WebKitHistorySource::deleteEntries(std::string_view url)
{
    const std::optional<std::string> page = visitedUrlOf(url);
    if (!page)
        return DeleteOutcome::NotFound;
    const HistoryFormat format = m_format;
    const std::lock_guard guard(m_lock);
    return deleteHeldAddress(
        { tableOf(format),
            [format, &page](const SqliteDatabase &database) { return holdsPage(database, format, *page); } },
        [this, format, &page](const KeptDatabase::Use &database) {
            return format == HistoryFormat::Epiphany ? removeIndexedPage(database, *page)
                                                     : removePage(*database, format, *page);
        });
}

} // namespace quillet::urlcache::webkit
