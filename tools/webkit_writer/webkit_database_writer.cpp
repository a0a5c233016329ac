/*
 * Creates or extends the cookie and history stores of WebKitGTK applications. The three SQLite
 * writers follow one path: open the file, create missing tables, begin a transaction, reuse
 * prepared statements for the rows, and commit. An error throws out of the function, and closing
 * the connection then rolls back the rows not yet committed. The text cookie file needs no
 * database and is appended to in a single write.
 */
#include "webkit_database_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace quillet::webkitwriter {

namespace {

// sqlite3_close refuses to close while prepared statements remain. The writers therefore declare
// the database before its statements, so that destruction in reverse order finalizes those first.
struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

void makeParent(const std::string &path)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
}

Database openDatabase(const std::string &path)
{
    makeParent(path);
    sqlite3 *db = nullptr;
    // SQLite usually hands back a handle even when opening fails, so it has to be closed here;
    // closing null does nothing.
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    return Database(db);
}

void execute(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(db));
}

Statement prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(db));
    return Statement(statement);
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the string may change or die before the step.
// Parameter indexes count from 1.
void bindText(sqlite3_stmt *statement, int index, const std::string &text)
{
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// For statements that return no rows. The reset makes the statement ready to run again, but old
// bindings stay in place until overwritten, so callers bind all parameters anew for each row.
void stepDone(sqlite3 *db, sqlite3_stmt *statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(db));
    sqlite3_reset(statement);
}

} // namespace

std::string epiphanyHostOf(const std::string &url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return "about:blank";
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(url.find('/', start), url.size());
    // The host name alone: Epiphany keeps one host row whatever the port.
    const std::size_t port = url.find(':', start);
    return url.substr(0, port < end ? port : end) + "/";
}

void writeCookieDatabase(const std::string &path, const std::vector<Cookie> &cookies)
{
    const Database db = openDatabase(path);
    execute(db.get(),
        "CREATE TABLE IF NOT EXISTS moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT,"
        " host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER,"
        " isHttpOnly INTEGER, sameSite INTEGER)");
    // One transaction for the batch spares a disk sync per row and makes the rows appear together
    // or not at all.
    execute(db.get(), "BEGIN");
    const Statement insert = prepare(db.get(),
        "INSERT INTO moz_cookies (name, value, host, path, expiry,"
        " lastAccessed, isSecure, isHttpOnly, sameSite)"
        " VALUES (?1, ?2, ?3, ?4, ?5, NULL, 0, ?6, 0)");
    for (const Cookie &cookie : cookies) {
        bindText(insert.get(), 1, cookie.name);
        bindText(insert.get(), 2, cookie.value);
        bindText(insert.get(), 3, cookie.host);
        bindText(insert.get(), 4, cookie.path);
        sqlite3_bind_int64(insert.get(), 5, cookie.expiry);
        sqlite3_bind_int(insert.get(), 6, cookie.httpOnly ? 1 : 0);
        stepDone(db.get(), insert.get());
    }
    execute(db.get(), "COMMIT");
}

void writeCookieText(const std::string &path, const std::vector<Cookie> &cookies)
{
    std::string text;
    for (const Cookie &cookie : cookies) {
        if (cookie.httpOnly)
            text += "#HttpOnly_";
        // The second column says whether subdomains match, taken from the host's leading dot; the
        // fourth, for secure-only cookies, is fixed at FALSE. Fields go in as they are, so they
        // must hold no tab or line break.
        text += cookie.host + '\t' + (cookie.host.starts_with('.') ? "TRUE" : "FALSE") + '\t' + cookie.path
            + "\tFALSE\t" + std::to_string(cookie.expiry) + '\t' + cookie.name + '\t' + cookie.value + '\n';
    }
    makeParent(path);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text.data(), qint64(text.size())) < 0)
        throw std::runtime_error("cannot write " + path);
}

void writeEpiphanyHistory(const std::string &path, const std::vector<HistoryPage> &pages)
{
    const Database db = openDatabase(path);
    execute(db.get(),
        "CREATE TABLE IF NOT EXISTS hosts (id INTEGER PRIMARY KEY, url LONGVARCAR, title LONGVARCAR,"
        " visit_count INTEGER DEFAULT 0 NOT NULL, zoom_level REAL DEFAULT 0.0);"
        "CREATE TABLE IF NOT EXISTS urls (id INTEGER PRIMARY KEY, host INTEGER NOT NULL REFERENCES hosts(id)"
        " ON DELETE CASCADE, url LONGVARCAR, title LONGVARCAR, sync_id LONGVARCAR,"
        " visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL,"
        " last_visit_time INTEGER, thumbnail_update_time INTEGER DEFAULT 0,"
        " hidden_from_overview INTEGER DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL REFERENCES urls(id)"
        " ON DELETE CASCADE, visit_time INTEGER NOT NULL, visit_type INTEGER NOT NULL,"
        " referring_visit INTEGER)");
    execute(db.get(), "BEGIN");
    const Statement findHost = prepare(db.get(), "SELECT id FROM hosts WHERE url = ?1");
    const Statement addHost = prepare(db.get(), "INSERT INTO hosts (url, title, visit_count) VALUES (?1, ?2, 0)");
    const Statement countHost = prepare(db.get(), "UPDATE hosts SET visit_count = visit_count + ?2 WHERE id = ?1");
    const Statement addUrl = prepare(db.get(),
        "INSERT INTO urls (host, url, title, visit_count, typed_count,"
        " last_visit_time) VALUES (?1, ?2, ?3, ?4, 0, ?5)");
    const Statement addVisit = prepare(db.get(), "INSERT INTO visits (url, visit_time, visit_type) VALUES (?1, ?2, 1)");
    for (const HistoryPage &page : pages) {
        const std::string host = epiphanyHostOf(page.url);
        bindText(findHost.get(), 1, host);
        sqlite3_int64 hostId = 0;
        // Finds hosts added earlier in this loop as well as those already in the file, so pages on
        // one host share a row.
        if (sqlite3_step(findHost.get()) == SQLITE_ROW) {
            hostId = sqlite3_column_int64(findHost.get(), 0);
        } else {
            bindText(addHost.get(), 1, host);
            bindText(addHost.get(), 2, host);
            stepDone(db.get(), addHost.get());
            // Has to be read before another insert runs on this connection, as it reports the
            // latest one.
            hostId = sqlite3_last_insert_rowid(db.get());
        }
        // After a match the SELECT still stands on its row; without a reset the next bind on it
        // would be rejected.
        sqlite3_reset(findHost.get());
        // A new host starts at 0, so both branches add the page's visits here: two pages with 2
        // and 3 visits bring their new host to 5.
        sqlite3_bind_int64(countHost.get(), 1, hostId);
        sqlite3_bind_int64(countHost.get(), 2, sqlite3_int64(page.visits.size()));
        stepDone(db.get(), countHost.get());
        sqlite3_bind_int64(addUrl.get(), 1, hostId);
        bindText(addUrl.get(), 2, page.url);
        bindText(addUrl.get(), 3, page.title);
        sqlite3_bind_int64(addUrl.get(), 4, sqlite3_int64(page.visits.size()));
        // Visits may come in any order, so the latest is searched for; a page with none gets 0.
        const std::int64_t last = page.visits.empty() ? 0 : *std::max_element(page.visits.begin(), page.visits.end());
        sqlite3_bind_int64(addUrl.get(), 5, last);
        stepDone(db.get(), addUrl.get());
        const sqlite3_int64 urlId = sqlite3_last_insert_rowid(db.get());
        for (const std::int64_t time : page.visits) {
            sqlite3_bind_int64(addVisit.get(), 1, urlId);
            sqlite3_bind_int64(addVisit.get(), 2, time);
            stepDone(db.get(), addVisit.get());
        }
    }
    execute(db.get(), "COMMIT");
}

void writeLuakitHistory(const std::string &path, const std::vector<HistoryPage> &pages)
{
    const Database db = openDatabase(path);
    execute(db.get(),
        "CREATE TABLE IF NOT EXISTS history (id INTEGER PRIMARY KEY, uri TEXT UNIQUE, title TEXT,"
        " visits INTEGER, last_visit INTEGER)");
    execute(db.get(), "BEGIN");
    const Statement insert
        = prepare(db.get(), "INSERT INTO history (uri, title, visits, last_visit) VALUES (?1, ?2, ?3, ?4)");
    // The uri column is UNIQUE, so an address that comes twice, or is already in the table, makes
    // the step fail and the whole batch is dropped.
    for (const HistoryPage &page : pages) {
        bindText(insert.get(), 1, page.url);
        bindText(insert.get(), 2, page.title);
        sqlite3_bind_int64(insert.get(), 3, sqlite3_int64(page.visits.size()));
        sqlite3_bind_int64(
            insert.get(), 4, page.visits.empty() ? 0 : *std::max_element(page.visits.begin(), page.visits.end()));
        stepDone(db.get(), insert.get());
    }
    execute(db.get(), "COMMIT");
}

} // namespace quillet::webkitwriter
