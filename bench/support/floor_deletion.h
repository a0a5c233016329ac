#pragma once
// The least a deletion of listed rows must do, for the deletion benchmarks to
// measure against: the same rows by the same keys in each database, all of a
// database in one transaction, and the same entry files unlinked. It knows
// the generated homes' Chromium and Firefox stores only.

#include "urlcache/firefox/places_url_hash.h"
#include "urlcache/source/entry_address.h"

#include <sqlite3.h>
#include <unistd.h>

#include <map>
#include <string>

namespace quillet::bench {

class FloorDeletion {
public:
    FloorDeletion() = default;
    FloorDeletion(const FloorDeletion &) = delete;
    FloorDeletion &operator=(const FloorDeletion &) = delete;
    ~FloorDeletion() { commit(); }

    // Deletes the row listed with address `url` and local file `file`.
    bool remove(const std::string &url, const std::string &file)
    {
        using urlcache::AddressKind;
        switch (urlcache::addressKind(url)) {
        case AddressKind::CachedUrl:
            // A Chromium entry may have stream-2 and sparse files beside its _0.
            if (file.ends_with("_0")) {
                const std::string stem = file.substr(0, file.size() - 1);
                ::unlink((stem + "1").c_str());
                ::unlink((stem + "s").c_str());
            }
            return ::unlink(file.c_str()) == 0;
        case AddressKind::Cookie: {
            const auto readings = urlcache::parseCookieAddress(url);
            if (readings.empty())
                return false;
            const bool chromium = file.ends_with("/Cookies");
            sqlite3_stmt *statement = prepare(file,
                chromium ? "DELETE FROM cookies WHERE host_key = ?1 AND name = ?2 AND path = ?3"
                         : "DELETE FROM moz_cookies WHERE host = ?1 AND name = ?2 AND path = ?3");
            sqlite3_bind_text(statement, 1, readings[0].host.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, readings[0].name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, readings[0].path.c_str(), -1, SQLITE_TRANSIENT);
            return run(statement);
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
                sqlite3_stmt *statement = prepare(file, sql);
                sqlite3_bind_text(statement, 1, page.c_str(), -1, SQLITE_TRANSIENT);
                if (!chromium)
                    sqlite3_bind_int64(
                        statement, 2, static_cast<sqlite3_int64>(urlcache::firefox::placesUrlHash(page)));
                done = run(statement) && done;
            }
            return done;
        }
        }
        return false;
    }

    // Commits every database's transaction and closes it.
    void commit()
    {
        for (auto &[key, statement] : m_statements)
            sqlite3_finalize(statement);
        m_statements.clear();
        for (auto &[path, db] : m_databases) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        m_databases.clear();
    }

private:
    sqlite3_stmt *prepare(const std::string &path, const char *sql)
    {
        sqlite3_stmt *&statement = m_statements[path + '\n' + sql];
        if (statement == nullptr) {
            sqlite3 *&db = m_databases[path];
            if (db == nullptr) {
                sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            }
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        }
        return statement;
    }

    static bool run(sqlite3_stmt *statement)
    {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    std::map<std::string, sqlite3 *> m_databases;
    std::map<std::string, sqlite3_stmt *> m_statements;
};

} // namespace quillet::bench
