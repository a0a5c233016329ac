#pragma once
// Writes the databases of a Firefox profile with Firefox's own schema, and
// profiles.ini, for fixtures, the generator and the benchmarks. Rows are added
// inside one transaction that close() (or the destructor) commits.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace quillet::firefoxwriter {

// One open database being written; the statements are kept prepared.
class DatabaseWriter {
public:
    DatabaseWriter(const std::string &path, const char *schema, int userVersion);
    DatabaseWriter(const DatabaseWriter &) = delete;
    DatabaseWriter &operator=(const DatabaseWriter &) = delete;
    ~DatabaseWriter();

    // Runs `sql` with `values` bound in order (integers, texts or NULL) and
    // returns the new row's id.
    struct Value {
        enum class Kind { Null, Integer, Text } kind = Kind::Null;
        std::int64_t integer = 0;
        std::string text;
        Value() = default;
        Value(std::int64_t i)
            : kind(Kind::Integer)
            , integer(i)
        {
        }
        Value(int i)
            : kind(Kind::Integer)
            , integer(i)
        {
        }
        Value(const char *t)
            : kind(Kind::Text)
            , text(t)
        {
        }
        Value(std::string t)
            : kind(Kind::Text)
            , text(std::move(t))
        {
        }
    };
    std::int64_t run(const std::string &sql, const std::vector<Value> &values = {});
    // Commits what was written and closes the database.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct CookieRow {
    std::string name;
    std::string value;
    std::string host;
    std::string path = "/";
    std::int64_t expiry = 0; // ms since 1970
    std::int64_t lastAccessed = 0; // µs since 1970
    std::int64_t creationTime = 0;
    std::int64_t updateTime = 0;
    std::string originAttributes;
};

class CookiesWriter {
public:
    explicit CookiesWriter(const std::string &profileDir);
    std::int64_t add(const CookieRow &cookie);
    void close() { m_db.close(); }

private:
    DatabaseWriter m_db;
};

class PlacesWriter {
public:
    // Makes places.sqlite and favicons.sqlite in `profileDir`.
    explicit PlacesWriter(const std::string &profileDir);
    // A page with no visits yet; its origin is made as needed.
    std::int64_t addPlace(const std::string &url, const std::string &title = {});
    // A visit; keeps the page's visit_count and last_visit_date as Firefox would.
    std::int64_t addVisit(std::int64_t placeId, std::int64_t visitDate, int visitType = 1);
    std::int64_t addBookmark(std::int64_t placeId, const std::string &title);
    std::int64_t addKeyword(std::int64_t placeId, const std::string &keyword);
    void addAnnotation(std::int64_t placeId, const std::string &content);
    void addInputHistory(std::int64_t placeId, const std::string &input);
    void addMetadata(std::int64_t placeId, std::int64_t referrerPlaceId);
    void addFavicon(const std::string &pageUrl, const std::string &iconUrl);
    void close();

    DatabaseWriter &places() { return m_places; }
    DatabaseWriter &favicons() { return m_favicons; }

private:
    DatabaseWriter m_places;
    DatabaseWriter m_favicons;
    std::int64_t m_nextGuid = 0;
};

struct ProfileEntry {
    std::string name;
    std::string path; // relative to the root when relative is true
    bool relative = true;
};

// Writes <root>/profiles.ini listing `profiles`.
void writeProfilesIni(const std::string &root, const std::vector<ProfileEntry> &profiles);

} // namespace quillet::firefoxwriter
