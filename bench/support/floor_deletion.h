#pragma once
// The least a deletion of listed rows must do, for the deletion benchmarks to
// measure against: the same rows by the same keys in each database, all of a
// database in one transaction, and the same entry files unlinked. It knows
// the generated homes' Chromium and Firefox stores only.

#include <urlcache/firefox/places_url_hash.h>
#include <urlcache/source/entry_address.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <string>

namespace quillet::bench {

// Unlinks a cache entry's file; a Chromium entry's stream-2 and sparse files
// beside its _0 too.
inline bool removeEntryFiles(const std::string &file)
{
    if (file.ends_with("_0")) {
        const std::string stem = file.substr(0, file.size() - 1);
        ::unlink((stem + "1").c_str());
        ::unlink((stem + "s").c_str());
    }
    return ::unlink(file.c_str()) == 0;
}

// Binds a cookie's host, name and path to ?1, ?2 and ?3.
inline void bindCookie(sqlite3_stmt *statement, const urlcache::CookieAddress &cookie)
{
    sqlite3_bind_text(statement, 1, cookie.host.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, cookie.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 3, cookie.path.c_str(), -1, SQLITE_TRANSIENT);
}

// Databases opened once and their statements prepared once, for a series of
// deletions; in one transaction a database when asked for.
class DatabaseStatements {
public:
    explicit DatabaseStatements(bool oneTransaction)
        : m_oneTransaction(oneTransaction)
    {
    }
    DatabaseStatements(const DatabaseStatements &) = delete;
    DatabaseStatements &operator=(const DatabaseStatements &) = delete;
    ~DatabaseStatements() { close(); }

    sqlite3_stmt *prepare(const std::string &path, const char *sql)
    {
        sqlite3_stmt *&statement = m_statements[path + '\n' + sql];
        if (statement == nullptr) {
            sqlite3 *&db = m_databases[path];
            if (db == nullptr) {
                sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
                if (m_oneTransaction)
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            }
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        }
        return statement;
    }

    // Steps `statement` once and resets it; true when it ran to its end.
    static bool run(sqlite3_stmt *statement)
    {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    // Commits every database's transaction, if it has one, and closes it.
    void close()
    {
        for (auto &[key, statement] : m_statements)
            sqlite3_finalize(statement);
        m_statements.clear();
        for (auto &[path, db] : m_databases) {
            if (m_oneTransaction)
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        m_databases.clear();
    }

private:
    bool m_oneTransaction;
    std::map<std::string, sqlite3 *> m_databases;
    std::map<std::string, sqlite3_stmt *> m_statements;
};

class FloorDeletion {
public:
    // Deletes the row listed with address `url` and local file `file`.
    bool remove(const std::string &url, const std::string &file)
    {
        using urlcache::AddressKind;
        switch (urlcache::addressKind(url)) {
        case AddressKind::CachedUrl:
            return removeEntryFiles(file);
        case AddressKind::Cookie: {
            const auto readings = urlcache::parseCookieAddress(url);
            if (readings.empty())
                return false;
            const bool chromium = file.ends_with("/Cookies");
            sqlite3_stmt *statement = m_statements.prepare(file,
                chromium ? "DELETE FROM cookies WHERE host_key = ?1 AND name = ?2 AND path = ?3"
                         : "DELETE FROM moz_cookies WHERE host = ?1 AND name = ?2 AND path = ?3");
            bindCookie(statement, readings[0]);
            return DatabaseStatements::run(statement);
        }
        case AddressKind::Visited: {
            const std::string page = urlcache::visitedUrlOf(url).value_or(std::string());
            const bool chromium = file.ends_with("/History");
            // The address's visits, then the address, each through the index its browser keeps.
            const char *visits = chromium ? "DELETE FROM visits WHERE url IN (SELECT id FROM urls WHERE url = ?1)"
                                          : "DELETE FROM moz_historyvisits WHERE place_id IN"
                                            " (SELECT id FROM moz_places WHERE url_hash = ?2 AND url = ?1)";
            const char *address = chromium ? "DELETE FROM urls WHERE url = ?1"
                                           : "DELETE FROM moz_places WHERE url_hash = ?2 AND url = ?1";
            bool done = true;
            for (const char *sql : { visits, address }) {
                sqlite3_stmt *statement = m_statements.prepare(file, sql);
                sqlite3_bind_text(statement, 1, page.c_str(), -1, SQLITE_TRANSIENT);
                if (!chromium)
                    sqlite3_bind_int64(
                        statement, 2, static_cast<sqlite3_int64>(urlcache::firefox::placesUrlHash(page)));
                done = DatabaseStatements::run(statement) && done;
            }
            return done;
        }
        }
        return false;
    }

    // Commits every database's transaction and closes it.
    void commit() { m_statements.close(); }

private:
    DatabaseStatements m_statements { true };
};

// The floor for `count` rows listed in the home `ours`, on its copy `plain`:
// `row(i)` gives the i-th row's address and local file as listed. The rows
// deleted.
template <typename Row>
std::size_t floorInCopy(std::size_t count, Row row, const std::string &ours, const std::string &plain)
{
    std::size_t done = 0;
    FloorDeletion floor;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [url, file] = row(i);
        done += floor.remove(url, plain + file.substr(ours.size())) ? 1u : 0u;
    }
    floor.commit();
    return done;
}

} // namespace quillet::bench
