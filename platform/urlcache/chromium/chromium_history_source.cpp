#include "chromium_history_source.h"

#include "chromium_time.h"
#include <urlcache/source/entry_address.h>
#include <urlcache/source/entry_types.h>
#include <urlcache/source/sqlite_row_cursor.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

namespace {

// A statement of the deletion and what it needs to exist.
struct Step {
    const char *table = nullptr; // skipped when the table is missing (older or newer schema)
    const char *column = nullptr; // and, if set, when this column of it is missing
    const char *sql = nullptr;
    // When set, a query that has a row exactly when the step has work: it
    // spares a statement that reads a whole table without an index.
    const char *needed = nullptr;
    bool patchesOpeners = false; // `needed` is answered by the known openers when there are
};

// After temp.quillet_du (the URL ids) and temp.quillet_dv (their visits with
// the visits they came from) are filled. The order follows the browser's own
// expiry: patch what points at the visits, delete per-visit data, the visits,
// then per-URL data and the URL.
constexpr Step kDeleteSteps[] = {
    { "visits", "opener_visit",
        "UPDATE visits SET opener_visit = 0 WHERE opener_visit IN (SELECT id FROM temp.quillet_dv)",
        "SELECT 1 FROM visits WHERE opener_visit IN (SELECT id FROM temp.quillet_dv) LIMIT 1", true },
    { "visit_source", nullptr, "DELETE FROM visit_source WHERE id IN (SELECT id FROM temp.quillet_dv)" },
    { "content_annotations", nullptr,
        "DELETE FROM content_annotations WHERE visit_id IN (SELECT id FROM temp.quillet_dv)" },
    { "context_annotations", nullptr,
        "DELETE FROM context_annotations WHERE visit_id IN (SELECT id FROM temp.quillet_dv)" },
    { "clusters_and_visits", nullptr,
        "DELETE FROM clusters_and_visits WHERE visit_id IN (SELECT id FROM temp.quillet_dv)" },
    { "cluster_visit_duplicates", nullptr,
        "DELETE FROM cluster_visit_duplicates WHERE visit_id IN (SELECT id FROM temp.quillet_dv)"
        " OR duplicate_visit_id IN (SELECT id FROM temp.quillet_dv)" },
    { "visits", "visited_link_id",
        "UPDATE visits SET visited_link_id = 0 WHERE visited_link_id IN"
        " (SELECT id FROM visited_links WHERE link_url_id IN (SELECT id FROM temp.quillet_du))"
        " AND id NOT IN (SELECT id FROM temp.quillet_dv)",
        "SELECT 1 FROM visited_links WHERE link_url_id IN (SELECT id FROM temp.quillet_du) LIMIT 1" },
    { "visited_links", nullptr, "DELETE FROM visited_links WHERE link_url_id IN (SELECT id FROM temp.quillet_du)" },
    { "visits", nullptr, "DELETE FROM visits WHERE id IN (SELECT id FROM temp.quillet_dv)" },
    { "segment_usage", nullptr,
        "DELETE FROM segment_usage WHERE segment_id IN"
        " (SELECT id FROM segments WHERE url_id IN (SELECT id FROM temp.quillet_du))" },
    { "segments", nullptr, "DELETE FROM segments WHERE url_id IN (SELECT id FROM temp.quillet_du)" },
    { "keyword_search_terms", nullptr,
        "DELETE FROM keyword_search_terms WHERE url_id IN (SELECT id FROM temp.quillet_du)" },
    { "urls", nullptr, "DELETE FROM urls WHERE id IN (SELECT id FROM temp.quillet_du)" },
};

bool stepApplies(const SqliteDatabase &db, const Step &step)
{
    if (!db.hasTable(step.table))
        return false;
    if (step.column == nullptr)
        return true;
    return hasColumn(db.columnNames(step.table), step.column);
}

// Runs one cached statement that returns no rows.
bool run(const SqliteDatabase &db, std::string_view sql)
{
    const SqliteDatabase::Cached statement = db.cached(sql);
    return statement->isValid() && statement->step() == SqliteStatement::Step::Done;
}

// Whether a cached query gives a row.
bool hasRow(const SqliteDatabase &db, std::string_view sql)
{
    const SqliteDatabase::Cached query = db.cached(sql);
    return query->isValid() && query->step() == SqliteStatement::Step::Row;
}

// Whether a cached query with `text` bound as ?1 gives a row.
bool hasRowFor(const SqliteDatabase &db, std::string_view sql, std::string_view text)
{
    const SqliteDatabase::Cached query = db.cached(sql);
    return query->isValid() && query->bindText(1, text) && query->step() == SqliteStatement::Step::Row;
}

// Children of a deleted visit inherit its referrer, as the browser does, so
// redirect and referrer chains stay whole. A chain of several deleted visits
// (reloads of the same URL) takes one pass per link; whatever still points at
// a deleted visit after that (only a cycle can) starts a chain of its own.
bool patchReferrers(const SqliteDatabase &db, std::size_t deletedVisits)
{
    if (!stepApplies(db, { "visits", "from_visit", nullptr }))
        return true;
    // Through the index on from_visit: most deleted visits are nobody's referrer.
    if (!hasRow(db,
            "SELECT 1 FROM visits WHERE from_visit IN (SELECT id FROM temp.quillet_dv)"
            " AND id NOT IN (SELECT id FROM temp.quillet_dv) LIMIT 1"))
        return true;
    const std::size_t passes = deletedVisits + 1;
    for (std::size_t pass = 0; pass < passes; ++pass) {
        if (!run(db,
                "UPDATE visits SET from_visit = (SELECT dv.from_visit FROM temp.quillet_dv dv"
                " WHERE dv.id = visits.from_visit)"
                " WHERE from_visit IN (SELECT id FROM temp.quillet_dv)"
                " AND id NOT IN (SELECT id FROM temp.quillet_dv)"))
            return false;
        if (db.changes() == 0)
            return true;
    }
    return run(db,
        "UPDATE visits SET from_visit = 0 WHERE from_visit IN (SELECT id FROM temp.quillet_dv)"
        " AND id NOT IN (SELECT id FROM temp.quillet_dv)");
}

// Identifies the state of the database's files: any change by another
// program moves one of them. The header's change counter counts every commit
// outside WAL mode, however close together (file times have a coarse step).
// The counter is read through the connection's own descriptor.
std::string fileStateOf(const SqliteDatabase &db, const std::string &databasePath)
{
    std::string state;
    std::array<std::uint8_t, 4> counter {};
    if (db.readMainFile(24, counter))
        state.assign(counter.begin(), counter.end());
    for (const char *suffix : { "", "-journal", "-wal" }) {
        struct stat st { };
        if (::stat((databasePath + suffix).c_str(), &st) == 0)
            state += std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':'
                + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
        state += ';';
    }
    return state;
}

// Every visit that another visit names as its opener, sorted.
std::vector<std::int64_t> readOpeners(const SqliteDatabase &db)
{
    std::vector<std::int64_t> ids;
    SqliteStatement query
        = db.prepare("SELECT DISTINCT opener_visit FROM visits WHERE opener_visit <> 0 ORDER BY opener_visit");
    while (query.step() == SqliteStatement::Step::Row)
        ids.push_back(query.columnInt64(0));
    return ids;
}

std::vector<std::int64_t> deletedVisits(const SqliteDatabase &db)
{
    std::vector<std::int64_t> ids;
    const SqliteDatabase::Cached query = db.cached("SELECT id FROM temp.quillet_dv");
    while (query->step() == SqliteStatement::Step::Row)
        ids.push_back(query->columnInt64(0));
    return ids;
}

// What a connection needs before its first deletion: the two scratch tables
// of the URL ids and of their visits (with the visits they came from), kept
// in the connection's temporary schema for its whole life.
bool prepareConnection(const SqliteDatabase &db)
{
    // Reading the whole visits table goes through a mapping: its pages are
    // read in place instead of being copied into the page cache of a new
    // connection. The browser is closed, so nothing can shrink the file.
    db.execute("PRAGMA mmap_size = 1073741824");
    return db.execute("CREATE TEMP TABLE IF NOT EXISTS quillet_du (id INTEGER PRIMARY KEY)")
        && db.execute("CREATE TEMP TABLE IF NOT EXISTS quillet_dv (id INTEGER PRIMARY KEY, from_visit INTEGER)");
}

// Deletes the URL inside an open transaction; the caller commits. With
// `openers` known, the opener patch runs only for visits among them; the
// deleted visits are left in `visits`.
DeleteOutcome deleteUrl(const SqliteDatabase &db, std::string_view url, const std::vector<std::int64_t> *openers,
    std::vector<std::int64_t> &visits)
{
    if (!run(db, "DELETE FROM temp.quillet_du") || !run(db, "DELETE FROM temp.quillet_dv"))
        return DeleteOutcome::Failed;
    {
        const SqliteDatabase::Cached collect
            = db.cached("INSERT INTO temp.quillet_du SELECT id FROM urls WHERE url = ?1");
        if (!collect->isValid() || !collect->bindText(1, url) || collect->step() != SqliteStatement::Step::Done)
            return DeleteOutcome::Failed;
    }
    if (db.changes() == 0)
        return DeleteOutcome::NotFound;
    if (db.hasTable("visits")
        && !run(db,
            "INSERT INTO temp.quillet_dv SELECT id, from_visit FROM visits"
            " WHERE url IN (SELECT id FROM temp.quillet_du)"))
        return DeleteOutcome::Failed;
    visits = deletedVisits(db);
    if (!patchReferrers(db, visits.size()))
        return DeleteOutcome::Failed;
    const bool opensOthers = openers == nullptr || std::any_of(visits.begin(), visits.end(), [&](std::int64_t id) {
        return std::binary_search(openers->begin(), openers->end(), id);
    });
    for (const Step &step : kDeleteSteps) {
        if (!stepApplies(db, step))
            continue;
        if (step.patchesOpeners && openers != nullptr ? !opensOthers
                                                      : step.needed != nullptr && !hasRow(db, step.needed))
            continue;
        if (!run(db, step.sql))
            return DeleteOutcome::Failed;
    }
    return DeleteOutcome::Deleted;
}

} // namespace

ChromiumHistorySource::ChromiumHistorySource(
    const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description)
    : ChromiumDatabaseSource(home, std::move(databasePath), std::move(lock), std::move(description))
{
}

std::unique_ptr<EntryCursor> ChromiumHistorySource::openCursor()
{
    endDeletionSeries();
    return SqliteRowCursor::open(SqliteSnapshot::take(home(), databasePath(), "urls").valueOr(nullptr),
        "SELECT url, last_visit_time FROM urls",
        [databasePath = databasePath()](const SqliteStatement &row, CacheEntry &entry) {
            if (row.columnIsNull(0))
                return false;
            formatVisitedAddress(entry.url, row.columnTextView(0));
            entry.localFileName = databasePath;
            entry.type = plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            const std::uint64_t lastVisit = fileTimeFromChromiumTime(row.columnInt64(1));
            entry.lastModified = lastVisit;
            entry.lastAccess = lastVisit;
            return true;
        });
}

bool ChromiumHistorySource::prepareOnce(const KeptDatabase::Use &db)
{
    if (m_generation == db.generation())
        return true;
    if (!prepareConnection(*db))
        return false;
    m_generation = db.generation();
    // A new connection: the file may have changed since the openers were learnt.
    if (m_openers && m_openers->fileState != fileStateOf(*db, databasePath()))
        m_openers.reset();
    return true;
}

void ChromiumHistorySource::prepareBatch(const KeptDatabase::Use &database)
{
    std::lock_guard guard(m_openersLock);
    prepareOnce(database);
}

DeleteOutcome ChromiumHistorySource::deleteEntries(std::string_view address)
{
    if (addressKind(address) != AddressKind::Visited)
        return DeleteOutcome::NotFound;
    const std::optional<std::string> stored = visitedUrlOf(address);
    if (!stored)
        return DeleteOutcome::NotFound;
    const std::string_view url = *stored;

    std::lock_guard guard(m_openersLock);
    const auto holds
        = [url](const SqliteDatabase &db) { return hasRowFor(db, "SELECT 1 FROM urls WHERE url = ?1 LIMIT 1", url); };
    return deleteHeldAddress({ "urls", holds }, [&](const KeptDatabase::Use &db) {
        if (!prepareOnce(db))
            return DeleteOutcome::Failed;
        // An address this database does not hold costs one look-up, and no write lock.
        if (!holds(*db))
            return DeleteOutcome::NotFound;
        SqliteTransaction transaction(*db);
        if (!transaction.isActive())
            return DeleteOutcome::Failed;
        if (!m_openers && stepApplies(*db, { "visits", "opener_visit", nullptr }))
            m_openers = Openers { {}, readOpeners(*db) };
        std::vector<std::int64_t> visits;
        const DeleteOutcome outcome = deleteUrl(*db, url, m_openers ? &m_openers->ids : nullptr, visits);
        if (outcome != DeleteOutcome::Deleted)
            return outcome; // rolled back: the database is as it was
        if (!transaction.commit()) {
            m_openers.reset();
            return DeleteOutcome::Failed;
        }
        db->leaveWalOnClose(); // the change stays in the WAL: no checkpoint for each deletion
        if (m_openers) {
            std::erase_if(m_openers->ids,
                [&](std::int64_t id) { return std::find(visits.begin(), visits.end(), id) != visits.end(); });
            // Inside a batch the files change again with its commit: the
            // openers are then learnt again by the next connection.
            m_openers->fileState = db->inTransaction() ? std::string() : fileStateOf(*db, databasePath());
        }
        return DeleteOutcome::Deleted;
    });
}

} // namespace quillet::urlcache::chromium
