// The older formats that applications embedding the engine write, listed and
// deleted through the URL cache API like the browsers' own:
//   - QtWebEngine 5.15: the simple cache directly in `Cache/`, keys without
//     the `1/0/` prefix, Cookies schema 12 with plain values;
//   - QtWebEngine 6.4: Cookies schema 17, History schema 53;
//   - qutebrowser's history.sqlite (seconds) and Falkon's browsedata.db
//     (milliseconds), as "Visited: <url>" entries.

#include <api_walk.h>
#include <chromium_fixture.h>
#include <snapshot_watch.h>
#include <sqlite_query.h>
#include <temp_home.h>

#include <urlcache/chromium/cache_key.h>
#include <urlcache/source/cache_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

using namespace quillet::test_support;
namespace writer = quillet::writer;
namespace uc = quillet::urlcache;

namespace {

// Every http address in the fixture and in the expected lists is built from this one prefix, so
// what SetUp stores and what the tests look up match character for character.
const std::string kSite = "http://127.0.0.1:8765";

// The column lists as QtWebEngine 5.15 (Chromium 87) and 6.4 (Chromium 102) create them.
constexpr const char *kCookiesV12
    = "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
      "INSERT INTO meta VALUES('version','12'),('last_compatible_version','12');"
      "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,name TEXT NOT NULL,"
      "value TEXT NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,"
      "is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL DEFAULT 1,"
      "is_persistent INTEGER NOT NULL DEFAULT 1,priority INTEGER NOT NULL DEFAULT 1,encrypted_value BLOB DEFAULT '',"
      "samesite INTEGER NOT NULL DEFAULT -1,source_scheme INTEGER NOT NULL DEFAULT 0,UNIQUE (host_key, name, path));";
// Beyond the columns of schema 12 this one has `top_frame_site_key`, `source_port` and
// `is_same_party`. The first is NOT NULL without a default, so an INSERT has to name it, and it
// leads the UNIQUE key: the same host, name and path may occur once per top-frame site.
constexpr const char *kCookiesV17
    = "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
      "INSERT INTO meta VALUES('version','17'),('last_compatible_version','16');"
      "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,top_frame_site_key TEXT NOT NULL,host_key TEXT NOT NULL,"
      "name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB DEFAULT '',path TEXT NOT NULL,"
      "expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,"
      "last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL DEFAULT 1,is_persistent INTEGER NOT NULL DEFAULT "
      "1,"
      "priority INTEGER NOT NULL DEFAULT 1,samesite INTEGER NOT NULL DEFAULT -1,"
      "source_scheme INTEGER NOT NULL DEFAULT 0,source_port INTEGER NOT NULL DEFAULT -1,"
      "is_same_party INTEGER NOT NULL DEFAULT 0,UNIQUE (top_frame_site_key, host_key, name, path));";
// The tables are tied by plain ids with no foreign keys: `visits.url` holds an `urls.id`, and a
// `visit_source` row carries the id of its visit. SQLite therefore removes nothing by itself when
// an address goes, which is why the deletion test looks into all three tables.
constexpr const char *kHistoryV53
    = "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
      "INSERT INTO meta VALUES('version','53'),('last_compatible_version','16');"
      "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,"
      "visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,"
      "last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);"
      "CREATE TABLE visits(id INTEGER PRIMARY KEY,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,from_visit INTEGER,"
      "transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL,"
      "incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL);"
      "CREATE TABLE visit_source(id INTEGER PRIMARY KEY,source INTEGER NOT NULL);"
      "CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL,url_id INTEGER NOT NULL,"
      "term LONGVARCHAR NOT NULL,normalized_term LONGVARCHAR NOT NULL);"
      "CREATE TABLE segments (id INTEGER PRIMARY KEY,name VARCHAR,url_id INTEGER NON NULL);"
      "CREATE TABLE segment_usage (id INTEGER PRIMARY KEY,segment_id INTEGER NOT NULL,time_slot INTEGER NOT NULL,"
      "visit_count INTEGER DEFAULT 0 NOT NULL);";
// qutebrowser 2.5 (qutebrowser/browser/history.py) and Falkon 22.12 (data/browsedata.sql).
constexpr const char *kQutebrowserHistory
    = "CREATE TABLE History (url TEXT, title TEXT, atime INTEGER, redirect BOOLEAN);"
      "CREATE TABLE CompletionHistory (url TEXT PRIMARY KEY, title TEXT, last_atime INTEGER);"
      "CREATE TABLE CompletionMetaInfo (key TEXT PRIMARY KEY, value TEXT);";
// The unique index refuses a second row for an address, so repeated visits show only in `count`
// and `date`. Rows added here need distinct addresses.
constexpr const char *kFalkonBrowseData
    = "CREATE TABLE history (id INTEGER PRIMARY KEY, url TEXT NOT NULL, title TEXT, date INTEGER, count INTEGER);"
      "CREATE UNIQUE INDEX historyentryindex ON history (url);"
      "CREATE TABLE icons (id INTEGER PRIMARY KEY, url TEXT, icon BLOB);";

// Makes the database at `path` from `schema`, then runs `rows`, which may hold several statements.
// An ASSERT leaves only this function, so after a failure SetUp still goes on to its next line;
// googletest then skips the test body because a fatal failure was recorded.
void writeDatabase(const std::string &path, const char *schema, const std::string &rows)
{
    // `path` needs a folder part: without a slash, rfind gives npos, substr returns the whole
    // string, and a folder would be made under the database's own name.
    makeFolders(path.substr(0, path.rfind('/')));
    writer::SqliteFileWriter file(path, schema);
    ASSERT_TRUE(file.isOk()) << path;
    ASSERT_TRUE(file.execute(rows.c_str())) << rows;
    ASSERT_TRUE(file.finish());
}

// One simple-cache entry file in `folder`, its key written as given.
std::string writeCacheEntry(const std::string &folder, const std::string &key)
{
    // The index file and the `index-dir` folder belong to the layout of a simple cache, so the
    // folder holds them as well as the entry.
    makeFolders(folder + "/index-dir");
    writer::writeFile(folder + "/index", writer::fakeIndexFile());
    // The two times are 2000 microseconds, or 2 ms, apart, with the fixture time as the later one.
    const std::string stream0 = writer::responseInfoPickle(kFixtureTime1601 - 2000, kFixtureTime1601,
        writer::storedHeaders({ "HTTP/1.1 200 OK", "Cache-Control: max-age=3600", "Content-Type: text/javascript" }));
    // The name comes from a hash of the whole key, prefix included, so the same address with and
    // without `1/0/` gets different files. It must be computed from the very key written into the
    // entry below.
    const std::string path = folder + '/' + uc::chromium::entryFileName(uc::chromium::entryHashOfKey(key), '0');
    // The body is the four bytes "body", which is where the size 4 expected for both scripts in
    // the listing test comes from.
    writer::writeFile(path, writer::simpleEntryFile(key, "body", stream0));
    return path;
}

// Lays out one home with two embedded-engine profiles and two application histories. googletest
// builds a new fixture for each test, so deletions in one test never reach another, and each
// starts from the same nine addresses: two scripts, two cookies and five visited pages.
class AppStoreFormats : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string &h = home.path();
        // Konqueror on QtWebEngine 5.15.
        const std::string konqueror = h + "/.local/share/konqueror/QtWebEngine/Default";
        // This cookie lasts one day: 86400000000 microseconds past the fixture time. `has_expires`
        // and `is_persistent` are left to their default of 1. The value "value5" has six
        // characters, the size the listing test expects.
        writeDatabase(konqueror + "/Cookies", kCookiesV12,
            "INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc, is_secure,"
            " is_httponly, last_access_utc) VALUES ("
                + std::to_string(kFixtureTime1601) + ", '127.0.0.1', 'plain', 'value5', '/', "
                + std::to_string(kFixtureTime1601 + 86400000000LL) + ", 0, 0, " + std::to_string(kFixtureTime1601)
                + ")");
        oldEntry = writeCacheEntry(h + "/.cache/konqueror/QtWebEngine/Default/Cache", kSite + "/old.js");

        // An application on QtWebEngine 6.4 with its organisation's folder.
        const std::string app = h + "/.local/share/Org/App/QtWebEngine/Default";
        // This is a session cookie: the expiry, `has_expires` and `is_persistent` are all 0, and
        // it must be listed all the same. Its value "v" gives the expected size 1.
        writeDatabase(app + "/Cookies", kCookiesV17,
            "INSERT INTO cookies (creation_utc, top_frame_site_key, host_key, name, value, path,"
            " expires_utc, is_secure, is_httponly, last_access_utc, has_expires, is_persistent)"
            " VALUES ("
                + std::to_string(kFixtureTime1601)
                + ", '', '127.0.0.1', 'c17', 'v', '/', 0,"
                  " 0, 0, "
                + std::to_string(kFixtureTime1601) + ", 0, 0)");
        // One address, one visit to it and one source row, all with id 1, so that deleting the
        // address has something to clear in each of the three tables.
        writeDatabase(app + "/History", kHistoryV53,
            "INSERT INTO urls VALUES (1, '" + kSite + "/h53', 't', 1, 0, " + std::to_string(kFixtureTime1601)
                + ", 0); INSERT INTO visits (id, url, visit_time, from_visit) VALUES (1, 1, "
                + std::to_string(kFixtureTime1601) + ", 0); INSERT INTO visit_source VALUES (1, 0);");
        newEntry
            = writeCacheEntry(h + "/.cache/Org/App/QtWebEngine/Default/Cache/Cache_Data", "1/0/" + kSite + "/new.js");

        // qutebrowser: one row per visit, Unix seconds.
        makeFolders(h + "/.local/share/qutebrowser/webengine");
        qutebrowserHistory = h + "/.local/share/qutebrowser/history.sqlite";
        // Address /q has two visits 103 seconds apart but one completion row, which carries the
        // later time. Address /keep stays in both tables to show that deleting /q leaves its
        // neighbours alone.
        writeDatabase(qutebrowserHistory, kQutebrowserHistory,
            "INSERT INTO History VALUES ('" + kSite + "/q', 'Q', 1797306000, 0), ('" + kSite
                + "/q', 'Q', 1797306103, 0), ('" + kSite
                + "/keep', 'K', 1797306000, 0);"
                  "INSERT INTO CompletionHistory VALUES ('"
                + kSite + "/q', 'Q', 1797306103), ('" + kSite + "/keep', 'K', 1797306000);");

        // Falkon: one row per address, Unix milliseconds.
        falkonHistory = h + "/.config/falkon/profiles/default/browsedata.db";
        // The date 1797306103250 has a part below a second (250 ms), so a conversion that rounds
        // to whole seconds would fail the time check. Row /g is the neighbour that must outlast
        // the deletion of /f.
        writeDatabase(falkonHistory, kFalkonBrowseData,
            "INSERT INTO history VALUES (1, '" + kSite
                + "/f', 'F', 1797306103250, 3);"
                  "INSERT INTO history VALUES (2, '"
                + kSite + "/g', 'G', 1797306000000, 1);");
    }

    TempHome home;
    // Full paths of the two entry files as writeCacheEntry returned them. The tests compare them
    // with the listing and check that the files disappear, so the hashed names need not be worked
    // out again.
    std::string oldEntry;
    std::string newEntry;
    std::string qutebrowserHistory;
    std::string falkonHistory;
};

TEST_F(AppStoreFormats, AreListedWithTheAddressesAndTimesOfTheBrowsers)
{
    const std::vector<ListedEntry> listed = listUrlCache();
    // `localFile` is the file the listing must name for the address: a cached script has its own,
    // while a cookie or a visited page names the database that holds its row.
    struct Case {
        std::string url;
        std::string localFile;
        std::uint64_t size;
        std::uint64_t lastAccess; // 0: not checked
    };
    const std::string &h = home.path();
    // Times stored in different units are compared as one kind of file time. For /q the later of
    // its two visits counts, 1797306103 and not 1797306000; for /f the 1797306103250 ms in the
    // database become 1797306103250000 microseconds. Visited pages have size 0.
    const Case cases[] = {
        { kSite + "/old.js", oldEntry, 4, 0 },
        { kSite + "/new.js", newEntry, 4, 0 },
        { "Cookie:plain@127.0.0.1/", h + "/.local/share/konqueror/QtWebEngine/Default/Cookies", 6,
            uc::fileTimeFromMicros1601(kFixtureTime1601) },
        { "Cookie:c17@127.0.0.1/", h + "/.local/share/Org/App/QtWebEngine/Default/Cookies", 1,
            uc::fileTimeFromMicros1601(kFixtureTime1601) },
        { "Visited: " + kSite + "/h53", h + "/.local/share/Org/App/QtWebEngine/Default/History", 0,
            uc::fileTimeFromMicros1601(kFixtureTime1601) },
        { "Visited: " + kSite + "/q", qutebrowserHistory, 0, uc::fileTimeFromUnixSeconds(1797306103) },
        { "Visited: " + kSite + "/keep", qutebrowserHistory, 0, uc::fileTimeFromUnixSeconds(1797306000) },
        { "Visited: " + kSite + "/f", falkonHistory, 0, uc::fileTimeFromUnixMicros(1797306103250000) },
    };
    for (const Case &c : cases) {
        const ListedEntry *entry = findListed(listed, c.url);
        // A fatal check, since the lines below dereference the pointer.
        ASSERT_NE(entry, nullptr) << c.url;
        EXPECT_EQ(entry->localFileName, c.localFile) << c.url;
        EXPECT_EQ(entry->size, c.size) << c.url;
        if (c.lastAccess != 0) {
            EXPECT_EQ(entry->lastAccess, c.lastAccess) << c.url;
        }
    }
    // qutebrowser keeps a row per visit: the address is listed once.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                  [](const ListedEntry &e) { return e.url == "Visited: " + kSite + "/q"; }),
        1);
}

// The deletions run one after another on the same home, so each case starts from what the earlier
// ones left. After every step the stored data, the listing and its length are checked separately:
// an entry merely hidden from the listing, or a neighbour lost with it, would fail.
TEST_F(AppStoreFormats, EachEntryIsDeletedAloneFromItsOwnFormat)
{
    struct Case {
        std::string address;
        std::function<bool()> gone;
    };
    const std::string &h = home.path();
    // The returned check copies `path`, because it runs long after the parameter is gone. lstat
    // does not follow links, so even a dangling link left at that path counts as still there.
    const auto fileGone = [](const std::string &path) {
        return [path] {
            struct stat st { };
            return ::lstat(path.c_str(), &st) != 0;
        };
    };
    const Case cases[] = {
        { kSite + "/old.js", fileGone(oldEntry) },
        { kSite + "/new.js", fileGone(newEntry) },
        { "Cookie:plain@127.0.0.1/",
            [&] {
                // The table was given a single row, so an empty result means that this cookie is
                // gone.
                return queryRows(h + "/.local/share/konqueror/QtWebEngine/Default/Cookies", "SELECT name FROM cookies")
                    .empty();
            } },
        { "Cookie:c17@127.0.0.1/",
            [&] {
                return queryRows(h + "/.local/share/Org/App/QtWebEngine/Default/Cookies", "SELECT name FROM cookies")
                    .empty();
            } },
        { "Visited: " + kSite + "/h53",
            [&] {
                const std::string db = h + "/.local/share/Org/App/QtWebEngine/Default/History";
                return queryRows(db, "SELECT id FROM urls").empty() && queryRows(db, "SELECT id FROM visits").empty()
                    && queryRows(db, "SELECT id FROM visit_source").empty();
            } },
        { "Visited: " + kSite + "/q",
            [&] {
                // Both visit rows of /q must go, and its completion row too. Comparing with the
                // exact remaining list also catches a deletion that takes /keep along.
                return queryRows(qutebrowserHistory, "SELECT url FROM History")
                    == std::vector<std::string> { kSite + "/keep" }
                && queryRows(qutebrowserHistory, "SELECT url FROM CompletionHistory")
                    == std::vector<std::string> { kSite + "/keep" };
            } },
        { "Visited: " + kSite + "/f",
            [&] {
                return queryRows(falkonHistory, "SELECT url FROM history") == std::vector<std::string> { kSite + "/g" };
            } },
    };
    // Only differences from this starting count are checked, so adding entries to the fixture does
    // not break the test.
    std::size_t listedBefore = listUrlCache().size();
    for (const Case &c : cases) {
        EXPECT_EQ(plat::DeleteUrlCacheEntry(c.address.c_str()), plat::TRUE) << c.address;
        EXPECT_TRUE(c.gone()) << c.address;
        const std::vector<ListedEntry> listed = listUrlCache();
        EXPECT_EQ(findListed(listed, c.address), nullptr) << c.address;
        EXPECT_EQ(listed.size(), listedBefore - 1) << "only " << c.address << " went";
        // Moves the baseline down by the entry just deleted; otherwise the next case would compare
        // with a count that is already one too high.
        listedBefore = listed.size();
        // A second time there is nothing left to delete.
        EXPECT_EQ(plat::DeleteUrlCacheEntry(c.address.c_str()), plat::FALSE) << c.address;
    }
}

// The applications' own history databases change through the connection
// kept across a series of deletions: each deletion goes through, and no
// private copy of a database is taken, not even for an address not there.
TEST_F(AppStoreFormats, ASeriesOfHistoryDeletionsTakesNoCopy)
{
    // Listing comes before the watch exists, so whatever it does with the databases stays out of
    // the count. The result itself is not needed.
    listUrlCache();
    SnapshotWatch watch;
    // Without a working watch the count of 0 expected below would prove nothing.
    ASSERT_TRUE(watch.isWatching());
    // The pages alternate between the two databases, qutebrowser's and then Falkon's, twice over.
    // The second deletion in each one thus comes after work on the other.
    for (const char *page : { "/q", "/f", "/keep", "/g" })
        EXPECT_EQ(plat::DeleteUrlCacheEntry(("Visited: " + kSite + page).c_str()), plat::TRUE) << page;
    // The first round already removed /q, so this is the address that is not there. It has to come
    // before the count is read for the failed deletion to be covered as well.
    EXPECT_EQ(plat::DeleteUrlCacheEntry(("Visited: " + kSite + "/q").c_str()), plat::FALSE);
    EXPECT_EQ(watch.snapshotsTaken(), 0);
    // The four deletions covered every address in both histories, so no table may keep a row.
    // These reads come after the count, which they therefore cannot affect.
    EXPECT_TRUE(queryRows(qutebrowserHistory, "SELECT url FROM History").empty());
    EXPECT_TRUE(queryRows(qutebrowserHistory, "SELECT url FROM CompletionHistory").empty());
    EXPECT_TRUE(queryRows(falkonHistory, "SELECT url FROM history").empty());
}

} // namespace
