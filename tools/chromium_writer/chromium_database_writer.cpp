/*
 * Creates SQLite files laid out like Chromium's cookie and history stores and fills them row by
 * row. A base writer opens the file, runs a schema and begins one transaction; the two derived
 * writers prepare their INSERT statements once and reuse them for each row. Setup and commit
 * failures gather in m_ok, while a rejected row shows only in the result of the call that added
 * it, so callers check both. On teardown the derived destructors finalize their statements before
 * the base commits and closes.
 */
#include "chromium_database_writer.h"

#include <sqlite3.h>

#include <cstdio>

namespace quillet::writer {

namespace {

// The column order is binding: CookiesWriter inserts without naming columns, so its VALUES list
// must match these twenty one for one. The unique index refuses a second cookie with the same
// host, site, name, path, scheme and port, while the same cookie on another port is a new row.
constexpr const char *kCookiesSchema = R"sql(
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
INSERT INTO meta VALUES('mmap_status','-1'),('version','24'),('last_compatible_version','24');
CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,last_update_utc INTEGER NOT NULL,source_type INTEGER NOT NULL,has_cross_site_ancestor INTEGER NOT NULL);
CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, has_cross_site_ancestor, name, path, source_scheme, source_port);
)sql";

// visits.url holds the id of a row in urls, not an address, and no foreign key enforces that. The
// index on urls.url is not unique, so an address added twice makes two rows.
constexpr const char *kHistorySchema = R"sql(
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
INSERT INTO meta VALUES('mmap_status','-1'),('version','70'),('last_compatible_version','16');
CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,from_visit INTEGER,external_referrer_url TEXT,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,visited_link_id INTEGER DEFAULT 0 NOT NULL,app_id TEXT);
CREATE TABLE visit_source(id INTEGER PRIMARY KEY,source INTEGER NOT NULL);
CREATE INDEX visits_url_index ON visits (url);
CREATE INDEX visits_from_index ON visits (from_visit);
CREATE INDEX visits_time_index ON visits (visit_time);
CREATE INDEX visits_originator_id_index ON visits (originator_visit_id);
CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL,url_id INTEGER NOT NULL,term LONGVARCHAR NOT NULL,normalized_term LONGVARCHAR NOT NULL);
CREATE INDEX keyword_search_terms_index1 ON keyword_search_terms (keyword_id, normalized_term);
CREATE INDEX keyword_search_terms_index2 ON keyword_search_terms (url_id);
CREATE INDEX keyword_search_terms_index3 ON keyword_search_terms (term);
CREATE TABLE segments (id INTEGER PRIMARY KEY,name VARCHAR,url_id INTEGER NON NULL);
CREATE INDEX segments_name ON segments(name);
CREATE INDEX segments_url_id ON segments(url_id);
CREATE TABLE segment_usage (id INTEGER PRIMARY KEY,segment_id INTEGER NOT NULL,time_slot INTEGER NOT NULL,visit_count INTEGER DEFAULT 0 NOT NULL);
CREATE INDEX segment_usage_time_slot_segment_id ON segment_usage(time_slot, segment_id);
CREATE INDEX segments_usage_seg_id ON segment_usage(segment_id);
CREATE TABLE content_annotations(visit_id INTEGER PRIMARY KEY,visibility_score NUMERIC,floc_protected_score NUMERIC,categories VARCHAR,page_topics_model_version INTEGER,annotation_flags INTEGER NOT NULL,entities VARCHAR,related_searches VARCHAR,search_normalized_url VARCHAR,search_terms LONGVARCHAR,alternative_title VARCHAR,page_language VARCHAR,password_state INTEGER DEFAULT 0 NOT NULL,has_url_keyed_image BOOLEAN NOT NULL);
CREATE TABLE context_annotations(visit_id INTEGER PRIMARY KEY,context_annotation_flags INTEGER NOT NULL,duration_since_last_visit INTEGER,page_end_reason INTEGER,total_foreground_duration INTEGER,browser_type INTEGER DEFAULT 0 NOT NULL,window_id INTEGER DEFAULT -1 NOT NULL,tab_id INTEGER DEFAULT -1 NOT NULL,task_id INTEGER DEFAULT -1 NOT NULL,root_task_id INTEGER DEFAULT -1 NOT NULL,parent_task_id INTEGER DEFAULT -1 NOT NULL,response_code INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE clusters_and_visits(cluster_id INTEGER NOT NULL,visit_id INTEGER NOT NULL,score NUMERIC DEFAULT 0 NOT NULL,engagement_score NUMERIC DEFAULT 0 NOT NULL,url_for_deduping LONGVARCHAR NOT NULL,normalized_url LONGVARCHAR NOT NULL,url_for_display LONGVARCHAR NOT NULL,interaction_state INTEGER DEFAULT 0 NOT NULL,PRIMARY KEY(cluster_id,visit_id))WITHOUT ROWID;
CREATE INDEX clusters_for_visit ON clusters_and_visits(visit_id);
CREATE TABLE cluster_visit_duplicates(visit_id INTEGER NOT NULL,duplicate_visit_id INTEGER NOT NULL,PRIMARY KEY(visit_id,duplicate_visit_id))WITHOUT ROWID;
CREATE TABLE visited_links(id INTEGER PRIMARY KEY AUTOINCREMENT,link_url_id INTEGER NOT NULL,top_level_url LONGVARCHAR NOT NULL,frame_url LONGVARCHAR NOT NULL,visit_count INTEGER DEFAULT 0 NOT NULL);
CREATE INDEX visited_links_index ON visited_links (link_url_id, top_level_url, frame_url);
CREATE INDEX urls_url_index ON urls (url);
)sql";

} // namespace

SqliteFileWriter::SqliteFileWriter(const std::string &path, const char *schema)
{
    // The schemas use plain CREATE TABLE, which would fail on tables left from an earlier run. The
    // result is ignored because a missing file is fine.
    std::remove(path.c_str());
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return;
    // Fixtures and generated profiles need no durability, only the format.
    m_ok = execute("PRAGMA synchronous = OFF") && execute(schema) && execute("BEGIN");
    m_inTransaction = m_ok;
}

// Commits the rows added so far, even while an exception unwinds, but cannot report a failure;
// call finish() first when the outcome matters.
SqliteFileWriter::~SqliteFileWriter()
{
    finish();
    // With a statement still unfinalized, sqlite3_close would return SQLITE_BUSY and leave the
    // connection open. A null handle is accepted.
    sqlite3_close(m_db);
}

// Runs one or more statements and stops at the first that fails. It leaves m_ok alone, so the
// caller decides whether a failure counts.
bool SqliteFileWriter::execute(const char *sql)
{
    return m_db != nullptr && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Later calls return the stored result without another COMMIT, so the destructor can follow an
// explicit finish().
bool SqliteFileWriter::finish()
{
    if (!m_inTransaction)
        return m_ok;
    m_inTransaction = false;
    // COMMIT stands first so that it runs even if a failed prepare() already cleared m_ok; the
    // other way round, && would skip it. The earlier failure still keeps the result false.
    m_ok = execute("COMMIT") && m_ok;
    return m_ok;
}

// The caller owns the statement and must finalize it before the base destructor runs. On failure
// the result is null, which the row methods test before binding.
sqlite3_stmt *SqliteFileWriter::prepare(const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (m_db == nullptr || sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        m_ok = false;
    return statement;
}

CookiesWriter::CookiesWriter(const std::string &path)
    : SqliteFileWriter(path, kCookiesSchema)
{
    // ?13 fills is_secure and ?14 source_scheme, although they are bound last. ?10 appears twice,
    // so has_expires and is_persistent always agree.
    m_insert = prepare("INSERT INTO cookies VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?13, 1, ?9, ?10, ?10, 1, -1,"
                       " ?14, ?11, ?12, 1, 1)");
}

CookiesWriter::~CookiesWriter()
{
    sqlite3_finalize(m_insert);
}

// A refused row, such as a duplicate, returns false but leaves the transaction open and m_ok
// unchanged, so further rows can still be added.
bool CookiesWriter::add(const CookieRow &row)
{
    if (m_insert == nullptr)
        return false;
    // A stepped statement must be reset before new values can be bound. Reset keeps the old
    // bindings, so all fourteen parameters are set again below.
    sqlite3_reset(m_insert);
    sqlite3_bind_int64(m_insert, 1, row.creation);
    // data() of an empty string is not null, so an empty field is stored as '' and satisfies NOT
    // NULL.
    sqlite3_bind_text(m_insert, 2, row.host.data(), static_cast<int>(row.host.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(
        m_insert, 3, row.topFrameSiteKey.data(), static_cast<int>(row.topFrameSiteKey.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insert, 4, row.name.data(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insert, 5, row.value.data(), static_cast<int>(row.value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(
        m_insert, 6, row.encryptedValue.data(), static_cast<int>(row.encryptedValue.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insert, 7, row.path.data(), static_cast<int>(row.path.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(m_insert, 8, row.expires);
    sqlite3_bind_int64(m_insert, 9, row.lastAccess);
    sqlite3_bind_int(m_insert, 10, row.expires != 0 ? 1 : 0);
    sqlite3_bind_int(m_insert, 11, row.sourcePort);
    sqlite3_bind_int64(m_insert, 12, row.lastUpdate);
    sqlite3_bind_int(m_insert, 13, row.secure ? 1 : 0);
    // A secure row gets scheme 2, any other 1. The port does not follow from it: it stays 80
    // unless the caller sets sourcePort.
    sqlite3_bind_int(m_insert, 14, row.secure ? 2 : 1);
    return sqlite3_step(m_insert) == SQLITE_DONE;
}

HistoryWriter::HistoryWriter(const std::string &path)
    : SqliteFileWriter(path, kHistorySchema)
{
    m_insertUrl = prepare("INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time, hidden)"
                          " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    // segment_id is fixed at 0, and the columns not named here take their defaults or NULL.
    m_insertVisit = prepare("INSERT INTO visits(url, visit_time, from_visit, transition, segment_id, opener_visit,"
                            " visited_link_id) VALUES(?1, ?2, ?3, ?4, 0, ?5, ?6)");
}

HistoryWriter::~HistoryWriter()
{
    sqlite3_finalize(m_insertUrl);
    sqlite3_finalize(m_insertVisit);
}

// The returned id is what VisitRow::urlId expects, so a URL goes in before its visits. Ids start
// at 1, which leaves 0 free to mean failure.
std::int64_t HistoryWriter::addUrl(const UrlRow &row)
{
    if (m_insertUrl == nullptr)
        return 0;
    sqlite3_reset(m_insertUrl);
    sqlite3_bind_text(m_insertUrl, 1, row.url.data(), static_cast<int>(row.url.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m_insertUrl, 2, row.title.data(), static_cast<int>(row.title.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(m_insertUrl, 3, row.visitCount);
    sqlite3_bind_int(m_insertUrl, 4, row.typedCount);
    sqlite3_bind_int64(m_insertUrl, 5, row.lastVisit);
    sqlite3_bind_int(m_insertUrl, 6, row.hidden ? 1 : 0);
    return sqlite3_step(m_insertUrl) == SQLITE_DONE ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Leaves the urls row untouched: the caller keeps visit_count and last_visit_time there in step
// with the visits.
std::int64_t HistoryWriter::addVisit(const VisitRow &row)
{
    if (m_insertVisit == nullptr)
        return 0;
    sqlite3_reset(m_insertVisit);
    sqlite3_bind_int64(m_insertVisit, 1, row.urlId);
    sqlite3_bind_int64(m_insertVisit, 2, row.visitTime);
    sqlite3_bind_int64(m_insertVisit, 3, row.fromVisit);
    sqlite3_bind_int64(m_insertVisit, 4, row.transition);
    sqlite3_bind_int64(m_insertVisit, 5, row.openerVisit);
    sqlite3_bind_int64(m_insertVisit, 6, row.visitedLinkId);
    return sqlite3_step(m_insertVisit) == SQLITE_DONE ? sqlite3_last_insert_rowid(m_db) : 0;
}

} // namespace quillet::writer
