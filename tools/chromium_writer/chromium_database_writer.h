#pragma once
// Writes Chromium's `Cookies` and `History` databases with the schemas the
// browser itself creates (version 24 and 70), for fixtures, the profile
// generator and the benchmarks. Rows go in one transaction per writer.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quillet::writer {

class SqliteFileWriter {
public:
    // Creates (or replaces) the file and runs `schema`.
    SqliteFileWriter(const std::string &path, const char *schema);
    SqliteFileWriter(const SqliteFileWriter &) = delete;
    SqliteFileWriter &operator=(const SqliteFileWriter &) = delete;
    ~SqliteFileWriter();

    bool isOk() const { return m_ok; }
    bool execute(const char *sql);
    // Commits the rows; the destructor commits too.
    bool finish();
    sqlite3 *handle() const { return m_db; }

protected:
    sqlite3_stmt *prepare(const char *sql);

    sqlite3 *m_db = nullptr;
    bool m_ok = false;
    bool m_inTransaction = false;
};

struct CookieRow {
    std::string host;
    std::string name;
    std::string path = "/";
    std::string value; // empty when the browser encrypts (it always does)
    std::string encryptedValue; // "v10" + ciphertext
    std::string topFrameSiteKey; // the top-level site of a partitioned cookie, "https://example.com"
    std::int64_t creation = 0; // microseconds since 1601
    std::int64_t expires = 0; // 0 for a session cookie
    std::int64_t lastAccess = 0;
    std::int64_t lastUpdate = 0;
    int sourcePort = 80;
    bool secure = false; // set over https: is_secure, and the secure source scheme
};

class CookiesWriter : public SqliteFileWriter {
public:
    explicit CookiesWriter(const std::string &path);
    ~CookiesWriter();
    bool add(const CookieRow &row);

private:
    sqlite3_stmt *m_insert = nullptr;
};

struct UrlRow {
    std::string url;
    std::string title;
    int visitCount = 1;
    int typedCount = 0;
    std::int64_t lastVisit = 0; // microseconds since 1601
    bool hidden = false;
};

struct VisitRow {
    std::int64_t urlId = 0;
    std::int64_t visitTime = 0;
    std::int64_t fromVisit = 0;
    std::int64_t transition = 0x30000000; // a link, one-visit chain
    std::int64_t openerVisit = 0;
    std::int64_t visitedLinkId = 0;
};

class HistoryWriter : public SqliteFileWriter {
public:
    explicit HistoryWriter(const std::string &path);
    ~HistoryWriter();
    // Each returns the new row's id, or 0 on failure.
    std::int64_t addUrl(const UrlRow &row);
    std::int64_t addVisit(const VisitRow &row);

private:
    sqlite3_stmt *m_insertUrl = nullptr;
    sqlite3_stmt *m_insertVisit = nullptr;
};

} // namespace quillet::writer
