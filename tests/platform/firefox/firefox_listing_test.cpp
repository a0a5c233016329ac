// Listing a Firefox profile through the URL cache API, with HOME pointed at a
// fixture profile: what each entry holds, and what is left out.

#include <api_walk.h>
#include <firefox_home.h>
#include <temp_home.h>
#include <tree_digest.h>
#include <urlcache/source/cache_entry.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <unistd.h>

using namespace quillet::test_support;

namespace {

using namespace quillet::firefoxwriter;
using quillet::urlcache::fileTimeFromUnixMicros;
using quillet::urlcache::fileTimeFromUnixSeconds;

// Base time for the cache cases. The Date header below spells the same instant, so an expected
// expiry can be written as kT0 plus a lifetime, such as kT0 + 3600 for max-age=3600.
constexpr std::int64_t kT0 = 1797305800; // Tue, 15 Dec 2026 03:36:40 GMT
constexpr const char *kT0Date = "Tue, 15 Dec 2026 03:36:40 GMT";
constexpr std::int64_t kLastModified = 1796119200; // Tue, 01 Dec 2026 10:00:00 GMT
constexpr const char *kSite = "http://127.0.0.1:8080";

// Returns the first entry with exactly this address, or null. The pointer leads into the caller's
// vector, so it is good only while that vector lives and stays unchanged. Where two entries share
// an address, the later one can only be seen by counting.
const ListedEntry *find(const std::vector<ListedEntry> &listed, const std::string &url)
{
    const auto it = std::find_if(listed.begin(), listed.end(), [&](const ListedEntry &e) { return e.url == url; });
    return it == listed.end() ? nullptr : &*it;
}

// Builds an entry whose stored times differ on purpose: the fetch time is 50 seconds after the
// modification time, so a listing that swapped the two would fail. An empty head leaves out the
// response-head element altogether rather than storing an empty one.
Cache2EntryContent entry(const std::string &path, std::string head, std::size_t bodySize = 100)
{
    Cache2EntryContent content;
    // The partition part comes before ",:" and the address after it. The comma inside the
    // partition is written as %2C, so the first ",:" in the key is the real separator, which the
    // parameterized test relies on to cut out the address.
    content.key = std::string("O^partitionKey=%28http%2C127.0.0.1%29,:") + kSite + path;
    content.data.assign(bodySize, 'b');
    content.lastFetched = kT0 + 50;
    content.lastModified = kT0;
    content.elements = { { "request-method", "GET" } };
    if (!head.empty())
        content.elements.emplace_back("response-head", std::move(head));
    return content;
}

// One stored entry and what the listing must report for it. The two time fields are already in the
// listing's file time form, with 0 meaning that the response gave no such time.
struct CacheCase {
    const char *name;
    Cache2EntryContent content;
    unsigned type;
    std::uint64_t size;
    std::uint64_t lastModified;
    std::uint64_t expires;
};

// GoogleTest finds this overload through the namespace of CacheCase, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const CacheCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheListing : public ::testing::TestWithParam<CacheCase> { };

TEST_P(CacheListing, EntryHoldsAddressTypeSizeAndTimes)
{
    const CacheCase &c = GetParam();
    FirefoxHome home;
    const std::string file = home.addCacheEntry(c.content);
    // HOME is redirected only once the fixture is filled, and must be in place before the listing
    // call. Being declared after the fixture, this object is also destroyed before it.
    const ScopedHome scoped(home.home());
    const std::vector<ListedEntry> listed = listUrlCache();
    const std::string url = c.content.key.substr(c.content.key.find(",:") + 2);
    const ListedEntry *e = find(listed, url);
    ASSERT_NE(e, nullptr) << url;
    EXPECT_EQ(e->localFileName, file);
    EXPECT_EQ(e->type, c.type);
    EXPECT_EQ(e->size, c.size);
    EXPECT_EQ(e->lastModified, c.lastModified);
    EXPECT_EQ(e->expires, c.expires);
    // The entry's own times map to fields with other names: the last fetch becomes lastAccess, and
    // the entry's lastModified becomes lastSync. The listing's lastModified comes from the
    // Last-Modified response header instead, and is 0 when there is none.
    EXPECT_EQ(e->lastAccess, fileTimeFromUnixSeconds(kT0 + 50));
    EXPECT_EQ(e->lastSync, fileTimeFromUnixSeconds(kT0));
}

Cache2EntryContent pinned()
{
    Cache2EntryContent content = entry("/pinned.js", responseHead("HTTP/1.1 200 OK", { "Content-Length: 100" }));
    content.flags = 1;
    return content;
}

// The stored body is 500 bytes, but the alt-data element says that the alternative data starts at
// offset 120. The expected size is therefore 120, the response body alone.
Cache2EntryContent withAltData()
{
    Cache2EntryContent content = entry("/compiled.js", responseHead("HTTP/1.1 200 OK", {}), 500);
    content.elements.emplace_back("alt-data", "1;120,script");
    return content;
}

// Type 0x1 is the plain cache entry; pinning adds 0x4 and an incomplete body adds 0x10000.
// Incomplete means either a 206 answer or a 200 whose Content-Length of 5000 exceeds the 100 bytes
// stored. A max-age of 3600 gives kT0 + 3600, not kT0 + 3650, so it does not count from the last
// fetch. The last case expects quotes, percent escapes and UTF-8 bytes to come back unchanged. The
// case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Firefox, CacheListing,
    ::testing::Values(CacheCase { "max_age_and_last_modified",
                          entry("/",
                              responseHead("HTTP/1.1 200 OK",
                                  { std::string("Date: ") + kT0Date, "Last-Modified: Tue, 01 Dec 2026 10:00:00 GMT",
                                      "Cache-Control: max-age=3600", "Content-Length: 100" })),
                          0x1, 100, fileTimeFromUnixSeconds(kLastModified), fileTimeFromUnixSeconds(kT0 + 3600) },
        CacheCase { "expires_header",
            entry("/e.css",
                responseHead(
                    "HTTP/1.1 200 OK", { std::string("Date: ") + kT0Date, "Expires: Tue, 15 Dec 2026 03:46:40 GMT" })),
            0x1, 100, 0, fileTimeFromUnixSeconds(kT0 + 600) },
        CacheCase { "no_freshness_headers", entry("/plain", responseHead("HTTP/1.1 200 OK", {})), 0x1, 100, 0, 0 },
        CacheCase { "no_response_head", entry("/headless", ""), 0x1, 100, 0, 0 },
        CacheCase { "pinned_is_sticky", pinned(), 0x5, 100, 0, 0 },
        CacheCase { "partial_206_is_sparse",
            entry("/video.webm",
                responseHead(
                    "HTTP/1.1 206 Partial Content", { "Content-Range: bytes 0-99/5000", "Content-Length: 100" })),
            0x10001, 100, 0, 0 },
        CacheCase { "interrupted_download_is_sparse",
            entry("/big.bin", responseHead("HTTP/1.1 200 OK", { "Content-Length: 5000", "Accept-Ranges: bytes" })),
            0x10001, 100, 0, 0 },
        CacheCase { "alternative_data_not_counted", withAltData(), 0x1, 120, 0, 0 },
        CacheCase { "quote_percent_and_non_ascii_address",
            entry("/a'b%20\"c?q=%27;--&x=\xC3\xA9", responseHead("HTTP/1.1 200 OK", {})), 0x1, 100, 0, 0 }),
    [](const ::testing::TestParamInfo<CacheCase> &param) { return std::string(param.param.name); });

TEST(FirefoxListing, UnreadableCacheFilesAreLeftOutAndTheListingGoesOn)
{
    FirefoxHome home;
    const Cache2EntryContent good = entry("/good", responseHead("HTTP/1.1 200 OK", {}));
    home.addCacheEntry(good);

    std::string damaged = cache2FileBytes(entry("/damaged", ""));
    // Flips a single bit near the end and leaves the length alone. The file is also stored under
    // the right name for its key, so only its content can give it away.
    damaged[damaged.size() - 20] ^= 0x01;
    home.addCacheFile(cache2FileName(entry("/damaged", "").key), damaged);
    // A valid entry under a name that is not the hash of its key: Firefox would never serve it.
    home.addCacheFile("0123456789ABCDEF0123456789ABCDEF01234567", cache2FileBytes(entry("/misnamed", "")));
    home.addCacheFile("index", "not an entry");
    home.addCacheFile(cache2FileName(entry("/truncated", "").key), "\x00\x00\x00\x04\xFF\xFF\xFF\xFF");
    // A well-formed entry name with no bytes behind it, followed by a folder where an entry file
    // would be: neither may end the walk.
    home.addCacheFile(cache2FileName(entry("/empty", "").key), "");
    home.tree().makeFolder(home.cacheRelative() + "/entries/" + cache2FileName(entry("/folder", "").key));
    // A link named like an entry, pointing at a valid entry outside the cache.
    const std::string outside = home.tree().path("outside-entry");
    home.tree().write("outside-entry", cache2FileBytes(entry("/linked", "")));
    // Asserted because a link that was never created would let the test pass without covering this
    // case.
    ASSERT_EQ(
        ::symlink(outside.c_str(), (home.cacheDir() + "/entries/" + cache2FileName(entry("/linked", "").key)).c_str()),
        0);

    const ScopedHome scoped(home.home());
    const std::vector<ListedEntry> listed = listUrlCache();
    // The exact count is what proves the rest was left out: any bad file that got through would
    // raise it. It also guards the index on the next line.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].url, std::string(kSite) + "/good");
}

TEST(FirefoxListing, CookiesAndVisitedPagesCarryTheirFields)
{
    FirefoxHome home;
    {
        CookiesWriter cookies(home.profileDir());
        // The values differ in every time field so that a mix-up shows. The expiry is in
        // milliseconds, while the other three times, last access, creation and update, are in
        // microseconds.
        cookies.add({ "sid", "abc123", "127.0.0.1", "/", 1797306408411, 1797305808411476, 1797305808000000,
            1797305809000000, "" });
        // An old database's expiry in seconds, no update time, a domain cookie.
        cookies.add({ "old", "v", ".example.test", "/app", 1797306408, 1797305808000000, 1797305700000000, 0, "" });
        // Same name, host and path in a partition: listed under the same address.
        cookies.add({ "sid", "x", "127.0.0.1", "/", 1797306408411, 1, 2, 3, "^partitionKey=%28http%2Clocalhost%29" });
        PlacesWriter places(home.profileDir());
        const auto visited = places.addPlace(std::string(kSite) + "/page?a=1");
        places.addVisit(visited, 1797305808447773);
        places.addVisit(visited, 1797305900000000);
        // A place with a bookmark but no visit, which must not appear as history.
        places.addBookmark(places.addPlace("https://bookmarked.example/"), "never visited");
    }
    const ScopedHome scoped(home.home());
    const std::vector<ListedEntry> listed = listUrlCache();
    // Three cookies and one visited page. The two visits to that page make one entry, and the
    // bookmarked place makes none.
    ASSERT_EQ(listed.size(), 4u);

    const std::string cookies = home.profileDir() + "/cookies.sqlite";
    const ListedEntry *sid = find(listed, "Cookie:sid@127.0.0.1/");
    ASSERT_NE(sid, nullptr);
    EXPECT_EQ(sid->localFileName, cookies);
    EXPECT_EQ(sid->type, 0x100001u);
    // The size of a cookie is the length of its value, here the six characters of abc123.
    EXPECT_EQ(sid->size, 6u);
    // Milliseconds scaled to microseconds: 1797306408411 becomes 1797306408411000.
    EXPECT_EQ(sid->expires, fileTimeFromUnixMicros(1797306408411000));
    EXPECT_EQ(sid->lastAccess, fileTimeFromUnixMicros(1797305808411476));
    EXPECT_EQ(sid->lastSync, fileTimeFromUnixMicros(1797305808000000));
    EXPECT_EQ(sid->lastModified, fileTimeFromUnixMicros(1797305809000000));
    // Both the plain and the partitioned cookie are listed. The field checks above use the first
    // match, so they also expect the plain one to come first.
    EXPECT_EQ(std::count_if(
                  listed.begin(), listed.end(), [](const ListedEntry &e) { return e.url == "Cookie:sid@127.0.0.1/"; }),
        2);

    const ListedEntry *old = find(listed, "Cookie:old@.example.test/app");
    ASSERT_NE(old, nullptr);
    // The stored 1797306408 is read as seconds here, although the sid cookie's expiry was in
    // milliseconds. Taken as milliseconds it would fall in January 1970.
    EXPECT_EQ(old->expires, fileTimeFromUnixSeconds(1797306408));
    // With an update time of 0, the creation time stands in as lastModified.
    EXPECT_EQ(old->lastModified, fileTimeFromUnixMicros(1797305700000000));

    const ListedEntry *page = find(listed, std::string("Visited: ") + kSite + "/page?a=1");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->localFileName, home.profileDir() + "/places.sqlite");
    EXPECT_EQ(page->type, 0x200001u);
    EXPECT_EQ(page->size, 0u);
    // The later of the two visits supplies both times. A visited page has no expiry and no sync
    // time, so those stay 0.
    EXPECT_EQ(page->lastModified, fileTimeFromUnixMicros(1797305900000000));
    EXPECT_EQ(page->lastAccess, fileTimeFromUnixMicros(1797305900000000));
    EXPECT_EQ(page->expires, 0u);
    EXPECT_EQ(page->lastSync, 0u);
}

// Firefox keeps last_visit_date exactly while a page has visits; where the two
// disagree, the page is still history and its time comes from the visits.
TEST(FirefoxListing, PagesWithVisitsAreListedEvenWhereTheirLastVisitIsMissing)
{
    FirefoxHome home;
    {
        PlacesWriter places(home.profileDir());
        const auto noDate = places.addPlace(std::string(kSite) + "/no-date");
        places.addVisit(noDate, 1797305900000000);
        // Has to run after addVisit, so that the visit row remains while the date on the page is
        // cleared.
        places.places().run("UPDATE moz_places SET last_visit_date = NULL WHERE id = ?", { noDate });
        const auto noVisits = places.addPlace(std::string(kSite) + "/date-only");
        places.places().run("UPDATE moz_places SET last_visit_date = 1797305000000000 WHERE id = ?", { noVisits });
        places.addPlace(std::string(kSite) + "/neither");
    }
    const ScopedHome scoped(home.home());
    const std::vector<ListedEntry> listed = listUrlCache();
    // Either sign of a visit is enough, a visit row or a last visit date; the page with neither is
    // left out.
    ASSERT_EQ(listed.size(), 2u);
    const ListedEntry *noDate = find(listed, std::string("Visited: ") + kSite + "/no-date");
    ASSERT_NE(noDate, nullptr);
    EXPECT_EQ(noDate->lastAccess, fileTimeFromUnixMicros(1797305900000000));
    ASSERT_NE(find(listed, std::string("Visited: ") + kSite + "/date-only"), nullptr);
    // Both can be deleted, and then are no longer listed.
    EXPECT_TRUE(deleteUrlCacheEntry(std::string("Visited: ") + kSite + "/no-date").ok);
    EXPECT_TRUE(deleteUrlCacheEntry(std::string("Visited: ") + kSite + "/date-only").ok);
    EXPECT_TRUE(listUrlCache().empty());
}

// Firefox keeps recent writes in the WAL while it runs; the listing sees them
// and leaves the live files as they were.
TEST(FirefoxListing, RowsStillInTheWalAreListedWithoutTouchingTheProfile)
{
    FirefoxHome home;
    {
        CookiesWriter(home.profileDir()).add({ "early", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
    }
    // This connection stays open across the listing and both digests. Closing the last connection
    // to a WAL database normally checkpoints it, which would move the late row into the main file
    // and end the situation under test.
    sqlite3 *live = nullptr;
    ASSERT_EQ(sqlite3_open((home.profileDir() + "/cookies.sqlite").c_str(), &live), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(live,
                  "PRAGMA wal_autocheckpoint = 0;"
                  "INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime)"
                  " VALUES ('late', '2', '127.0.0.1', '/', 0, 1, 1)",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Like Firefox, hold the database exclusively.
    ASSERT_EQ(sqlite3_exec(live, "PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; SELECT 1 FROM moz_cookies;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Taken after the insert and the locking, so the setup's own writes are not counted as changes
    // made by the listing.
    const auto before = treeDigest(home.profileDir());
    {
        const ScopedHome scoped(home.home());
        const std::vector<ListedEntry> listed = listUrlCache();
        EXPECT_NE(find(listed, "Cookie:early@127.0.0.1/"), nullptr);
        EXPECT_NE(find(listed, "Cookie:late@127.0.0.1/"), nullptr);
    }
    EXPECT_EQ(treeDigest(home.profileDir()), before);
    // Ends the transaction and closes only after the digests were compared, since closing may
    // itself rewrite the database files.
    sqlite3_exec(live, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(live);
}

TEST(FirefoxListing, DamagedDatabasesAreLeftOutAndTheListingGoesOn)
{
    FirefoxHome home;
    home.addCacheEntry(entry("/still-listed", ""));
    // Two kinds of damage: a file of plausible size without a SQLite header, and one that breaks
    // off within the header. The valid cache entry shows that a failing database does not hide the
    // other sources.
    home.tree().write(home.profileRelative() + "/cookies.sqlite", std::string(4096, 'x'));
    home.tree().write(home.profileRelative() + "/places.sqlite", "SQLite format 3");
    const ScopedHome scoped(home.home());
    const std::vector<ListedEntry> listed = listUrlCache();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].url, std::string(kSite) + "/still-listed");
}

TEST(FirefoxListing, AHomeWithoutFirefoxIsAnEmptyStore)
{
    // A bare folder with no profile in it: the listing yields no entries instead of failing.
    TempTree home;
    const ScopedHome scoped(home.root());
    EXPECT_TRUE(listUrlCache().empty());
}

} // namespace
