/*
 * Writes SQLite databases and a profiles.ini for a Firefox profile. DatabaseWriter creates a file
 * from a schema, opens one transaction and then takes rows through run(), which keeps a prepared
 * statement for each SQL text. CookiesWriter and PlacesWriter sit on top of it and turn a cookie,
 * page or visit into inserts. The ids that run() returns link the tables, so a page has to be
 * added before the rows that name its id. Rows are committed when a writer is closed or destroyed,
 * and SQL errors surface as std::runtime_error.
 */
#include "profile_writer.h"

#include "firefox_schemas.h"

#include <urlcache/firefox/places_url_hash.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace quillet::firefoxwriter {

struct DatabaseWriter::Impl {
    sqlite3 *db = nullptr;
    std::map<std::string, sqlite3_stmt *> statements;
    std::string path;

    // Does not return: callers rely on the throw instead of checking a result. A null db is
    // allowed for, because run() calls this after close() too.
    void fail(const std::string &what) const
    {
        throw std::runtime_error(path + ": " + what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "no database"));
    }
    // Takes a whole script, so a schema of several statements goes through in one call. It returns
    // no rows and binds no values.
    void exec(const std::string &sql) const
    {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Shared by close() and the destructor. A second call finds no statements and a null db, so
    // closing by hand and then destroying the writer commits once.
    void finish()
    {
        // SQLite will not close a connection that still has prepared statements, so they are
        // finalized first.
        for (auto &[sql, statement] : statements)
            sqlite3_finalize(statement);
        statements.clear();
        if (db != nullptr) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            db = nullptr;
        }
    }
};

DatabaseWriter::DatabaseWriter(const std::string &path, const char *schema, int userVersion)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->path = path;
    // The schema is run on a new database each time; tables left from an earlier run would make
    // plain CREATE statements fail.
    QFile::remove(QString::fromStdString(path));
    // SQLite normally hands back a handle even when opening fails, which lets fail() read the
    // error text from it.
    if (sqlite3_open_v2(path.c_str(), &m_impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        m_impl->fail("open");
    // Firefox keeps these databases in WAL mode.
    m_impl->exec("PRAGMA journal_mode = WAL");
    m_impl->exec(schema);
    m_impl->exec("PRAGMA user_version = " + std::to_string(userVersion));
    m_impl->exec("BEGIN");
}

DatabaseWriter::~DatabaseWriter()
{
    m_impl->finish();
}

void DatabaseWriter::close()
{
    m_impl->finish();
}

// Returns the first column of the first row if the statement yields one, which is how addPlace()
// reads an id with a SELECT. Otherwise it returns the connection's last inserted rowid, which is
// only meaningful after an INSERT that really added a row.
std::int64_t DatabaseWriter::run(const std::string &sql, const std::vector<Value> &values)
{
    if (m_impl->db == nullptr)
        m_impl->fail("closed");
    // A new SQL text gets a null slot in the map, and the reference lets the prepare call fill
    // that slot. Callers keep the text constant and pass data as values, or the map would grow
    // with each row.
    sqlite3_stmt *&statement = m_impl->statements[sql];
    if (statement == nullptr && sqlite3_prepare_v2(m_impl->db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        m_impl->fail(sql);
    // A kept statement must be reset before it can be bound again. Resetting does not clear old
    // bindings, so a call has to pass a value for every placeholder.
    sqlite3_reset(statement);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers placeholders from 1, so values[0] goes to index 1.
        const int index = static_cast<int>(i + 1);
        const Value &v = values[i];
        switch (v.kind) {
        case Value::Kind::Null:
            sqlite3_bind_null(statement, index);
            break;
        case Value::Kind::Integer:
            sqlite3_bind_int64(statement, index, v.integer);
            break;
        case Value::Kind::Text:
            // The statement outlives `values`, so SQLITE_TRANSIENT has SQLite take its own copy of
            // the text. The length is passed, so a text may contain zero bytes.
            sqlite3_bind_text(statement, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return sqlite3_column_int64(statement, 0);
    if (rc != SQLITE_DONE)
        m_impl->fail(sql);
    return sqlite3_last_insert_rowid(m_impl->db);
}

CookiesWriter::CookiesWriter(const std::string &profileDir)
    : m_db(profileDir + "/cookies.sqlite", kCookiesSchema, kCookiesUserVersion)
{
}

// The nine values follow the placeholders, not the fields of CookieRow: eight come before the four
// fixed columns and updateTime comes after them.
std::int64_t CookiesWriter::add(const CookieRow &c)
{
    return m_db.run("INSERT INTO moz_cookies (originAttributes, name, value, host, path, expiry, lastAccessed,"
                    " creationTime, isSecure, isHttpOnly, sameSite, schemeMap, updateTime)"
                    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 256, 1, ?)",
        { c.originAttributes, c.name, c.value, c.host, c.path, c.expiry, c.lastAccessed, c.creationTime,
            c.updateTime });
}

namespace {

// "http://127.0.0.1:8080/x" -> {"http://", "127.0.0.1:8080"}
std::pair<std::string, std::string> originOf(const std::string &url)
{
    const std::size_t scheme = url.find("://");
    // An address such as "about:blank" gives the prefix "about:" and an empty host. With no colon
    // at all, npos + 1 wraps to 0 and the prefix is empty too.
    if (scheme == std::string::npos)
        return { url.substr(0, url.find(':') + 1), "" };
    const std::size_t hostEnd = url.find_first_of("/?#", scheme + 3);
    return { url.substr(0, scheme + 3), url.substr(scheme + 3, hostEnd - scheme - 3) };
}

// Twelve characters, as Firefox's own guids.
std::string guidFor(char kind, std::int64_t serial)
{
    // The serial is padded to ten digits: guidFor('g', 7) gives "qg0000000007". A serial of more
    // than ten digits would make the guid longer than twelve.
    std::string digits = std::to_string(serial);
    return std::string("q") + kind + std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
}

std::string reversedHost(std::string host)
{
    // The port is dropped before reversing, so "example.org:8080" becomes "gro.elpmaxe.". An empty
    // host becomes ".".
    host = host.substr(0, host.find(':'));
    return std::string(host.rbegin(), host.rend()) + ".";
}

} // namespace

PlacesWriter::PlacesWriter(const std::string &profileDir)
    : m_places(profileDir + "/places.sqlite", kPlacesSchema, kPlacesUserVersion)
    , m_favicons(profileDir + "/favicons.sqlite", kFaviconsSchema, 0)
{
}

std::int64_t PlacesWriter::addPlace(const std::string &url, const std::string &title)
{
    const auto [prefix, host] = originOf(url);
    m_places.run(
        "INSERT INTO moz_origins (prefix, host, frecency) VALUES (?, ?, 0) ON CONFLICT DO NOTHING", { prefix, host });
    // The insert above adds nothing when the origin is already there, and the last rowid would
    // then belong to some other row. The id is therefore looked up in both cases.
    const std::int64_t origin
        = m_places.run("SELECT id FROM moz_origins WHERE prefix = ? AND host = ?", { prefix, host });
    // Pages and bookmarks draw from the same counter, so their serials do not repeat within one
    // writer.
    const std::string guid = guidFor('g', ++m_nextGuid);
    // Firefox files every address under its hash, and finds it only there.
    return m_places.run("INSERT INTO moz_places (url, title, rev_host, guid, origin_id, frecency, url_hash)"
                        " VALUES (?, ?, ?, ?, ?, 100, ?)",
        { url, title, reversedHost(host), guid, origin, quillet::urlcache::firefox::placesUrlHash(url) });
}

std::int64_t PlacesWriter::addVisit(std::int64_t placeId, std::int64_t visitDate, int visitType)
{
    const std::int64_t id = m_places.run("INSERT INTO moz_historyvisits (from_visit, place_id, visit_date, visit_type,"
                                         " session, source) VALUES (0, ?, ?, ?, 0, 0)",
        { placeId, visitDate, visitType });
    // Embedded, download, framed and reload visits do not count, as in Firefox.
    const bool counts = visitType != 4 && visitType != 7 && visitType != 8 && visitType != 9;
    // An uncounted visit still moves last_visit_date. MAX lets visits be added in any order, and
    // COALESCE is needed because MAX with a NULL argument gives NULL.
    m_places.run("UPDATE moz_places SET visit_count = visit_count + ?,"
                 " last_visit_date = MAX(COALESCE(last_visit_date, 0), ?) WHERE id = ?",
        { counts ? 1 : 0, visitDate, placeId });
    return id;
}

std::int64_t PlacesWriter::addBookmark(std::int64_t placeId, const std::string &title)
{
    const std::string guid = guidFor('b', ++m_nextGuid);
    const std::int64_t id = m_places.run("INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded,"
                                         " lastModified, guid) VALUES (1, ?, 2, 0, ?, 1, 1, ?)",
        { placeId, title, guid });
    // Bookmarks and keywords each raise the page's foreign_count; annotations, input history and
    // metadata leave it alone.
    m_places.run("UPDATE moz_places SET foreign_count = foreign_count + 1 WHERE id = ?", { placeId });
    return id;
}

std::int64_t PlacesWriter::addKeyword(std::int64_t placeId, const std::string &keyword)
{
    const std::int64_t id
        = m_places.run("INSERT INTO moz_keywords (keyword, place_id) VALUES (?, ?)", { keyword, placeId });
    m_places.run("UPDATE moz_places SET foreign_count = foreign_count + 1 WHERE id = ?", { placeId });
    return id;
}

void PlacesWriter::addAnnotation(std::int64_t placeId, const std::string &content)
{
    // The attribute row is made by the first call and left as it is by later ones; the insert
    // below finds its id by name.
    m_places.run("INSERT INTO moz_anno_attributes (name) VALUES ('quillet/test') ON CONFLICT DO NOTHING");
    m_places.run("INSERT INTO moz_annos (place_id, anno_attribute_id, content)"
                 " SELECT ?, id, ? FROM moz_anno_attributes WHERE name = 'quillet/test'",
        { placeId, content });
}

void PlacesWriter::addInputHistory(std::int64_t placeId, const std::string &input)
{
    m_places.run("INSERT INTO moz_inputhistory (place_id, input, use_count) VALUES (?, ?, 1)", { placeId, input });
}

void PlacesWriter::addMetadata(std::int64_t placeId, std::int64_t referrerPlaceId)
{
    // A referrer of 0 is stored as NULL. created_at is made up from the ids: page 3 reached from
    // page 2 gives 3002. Different pairs get different values as long as referrer ids stay below
    // 1000.
    m_places.run("INSERT INTO moz_places_metadata (place_id, referrer_place_id, created_at) VALUES (?, ?, ?)",
        { placeId, referrerPlaceId == 0 ? DatabaseWriter::Value() : DatabaseWriter::Value(referrerPlaceId),
            placeId * 1000 + referrerPlaceId });
}

// Works on favicons.sqlite alone and finds the page by address, not by place id. Each call adds a
// new icon row, and the two returned ids make the link row.
void PlacesWriter::addFavicon(const std::string &pageUrl, const std::string &iconUrl)
{
    const std::int64_t icon
        = m_favicons.run("INSERT INTO moz_icons (icon_url, fixed_icon_url_hash, width) VALUES (?, 0, 16)", { iconUrl });
    const std::int64_t page = m_favicons.run("INSERT INTO moz_pages_w_icons (page_url, page_url_hash) VALUES (?, ?)",
        { pageUrl, quillet::urlcache::firefox::placesUrlHash(pageUrl) });
    m_favicons.run("INSERT INTO moz_icons_to_pages (page_id, icon_id) VALUES (?, ?)", { page, icon });
}

// The two databases have separate transactions, so one can be committed without the other.
void PlacesWriter::close()
{
    m_places.close();
    m_favicons.close();
}

// Sections are numbered from 0 in the order of `profiles`; an empty list leaves just the [General]
// section. An existing profiles.ini is replaced.
void writeProfilesIni(const std::string &root, const std::vector<ProfileEntry> &profiles)
{
    QDir().mkpath(QString::fromStdString(root));
    std::string text;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        text += "[Profile" + std::to_string(i) + "]\nName=" + profiles[i].name
            + "\nIsRelative=" + (profiles[i].relative ? "1" : "0") + "\nPath=" + profiles[i].path + "\n\n";
    }
    text += "[General]\nStartWithLastProfile=1\nVersion=2\n";
    QFile file(QString::fromStdString(root + "/profiles.ini"));
    // A folder that could not be made shows up here as a failed open. A short write counts as a
    // failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw std::runtime_error("cannot write " + root + "/profiles.ini");
}

} // namespace quillet::firefoxwriter
