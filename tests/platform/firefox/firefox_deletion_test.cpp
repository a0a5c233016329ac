// Deleting from a Firefox profile through DeleteUrlCacheEntry: exactly the
// entry asked for goes, bookmarks keep their pages, a running Firefox's
// profile is left as it was.

#include <api_walk.h>
#include <firefox_home.h>
#include <lock_holder.h>
#include <sqlite_query.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

using namespace quillet::test_support;

namespace {

using namespace quillet::firefoxwriter;

// Builds a Firefox profile in a temporary home, deletes addresses from it and looks at what is
// left. A test writes its cache files and databases first, lets the writers go out of scope, makes
// the home the current one with ScopedHome and only then lists or deletes. Results are checked
// from three sides: a fresh listing, SQL queries on the databases, and a digest of the tree where
// nothing may change. The later tests delete by the key of a listed row, which tells apart cookies
// that share one address.
constexpr const char *kSite = "http://127.0.0.1:8080";

// Lists afresh on each call, so it shows the state after a deletion. The address must match in
// full.
bool isListed(const std::string &url)
{
    const std::vector<ListedEntry> listed = listUrlCache();
    return std::any_of(listed.begin(), listed.end(), [&](const ListedEntry &e) { return e.url == url; });
}

// The partition is the tag list with its closing comma, or nothing: "a," gives a key that begins
// with "a,:". Two partitions of one address give two keys, and so two entry files.
Cache2EntryContent entry(const std::string &partition, const std::string &url)
{
    Cache2EntryContent content;
    content.key = partition + ":" + url;
    content.data = "body of " + url;
    content.elements = { { "response-head", "HTTP/1.1 200 OK\r\n" } };
    return content;
}

TEST(FirefoxDeletion, CacheEntryFilesOfTheAddressGoAndTheIndexIsRebuilt)
{
    FirefoxHome home;
    const std::string url = std::string(kSite) + "/app.js";
    const std::string first = home.addCacheEntry(entry("O^partitionKey=%28http%2C127.0.0.1%29,", url));
    const std::string second = home.addCacheEntry(entry("a,", url)); // same address, anonymous load
    // The deleted address is a prefix of this one, which must stay.
    const std::string other = home.addCacheEntry(entry("", std::string(kSite) + "/app.js?v=2"));
    // An index left behind would still count the deleted entries, so both index files must go. The
    // file in doomed is not an entry of the address and stays.
    for (const char *file : { "/index", "/index.log", "/doomed/1" })
        home.tree().write(home.cacheRelative() + file, "x");

    const ScopedHome scoped(home.home());
    const DeleteResult result = deleteUrlCacheEntry(url);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(first)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(second)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(other)));
    EXPECT_FALSE(home.tree().exists(home.cacheRelative() + "/index"));
    EXPECT_FALSE(home.tree().exists(home.cacheRelative() + "/index.log"));
    EXPECT_TRUE(home.tree().exists(home.cacheRelative() + "/doomed/1"));
    EXPECT_FALSE(isListed(url));
    EXPECT_TRUE(isListed(std::string(kSite) + "/app.js?v=2"));

    // With both files gone, the same address is unknown.
    const DeleteResult again = deleteUrlCacheEntry(url);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, plat::ERROR_FILE_NOT_FOUND);
}

TEST(FirefoxDeletion, CookieRowsOfTheAddressGoAndNoOthers)
{
    FirefoxHome home;
    {
        // The writer has a block of its own so that it is destroyed before the deletion opens the
        // database.
        CookiesWriter cookies(home.profileDir());
        cookies.add({ "sid", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
        // Same name, host and path as the first row. Only the origin attributes differ, and the
        // address does not show them.
        cookies.add({ "sid", "2", "127.0.0.1", "/", 0, 1, 1, 1, "^partitionKey=%28http%2Clocalhost%29" });
        cookies.add({ "sid", "3", "localhost", "/", 0, 1, 1, 1, "" });
        cookies.add({ "sid", "4", "127.0.0.1", "/app", 0, 1, 1, 1, "" });
        cookies.add({ "it's", "5", "127.0.0.1", "/%25'\"", 0, 1, 1, 1, "" });
    }
    const std::string db = home.profileDir() + "/cookies.sqlite";
    const ScopedHome scoped(home.home());

    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:sid@127.0.0.1/").ok);
    // The values name the rows: 1 and 2 share the address and go, and the others, joined in order,
    // read as the number 345.
    EXPECT_EQ(queryInt(db, "SELECT group_concat(value, '') FROM (SELECT value FROM moz_cookies ORDER BY value)"), 345);

    // The quotes and the %25 are taken literally, neither decoded nor read as SQL. Row 5 goes, and
    // 3 and 4 remain.
    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:it's@127.0.0.1/%25'\"").ok);
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_cookies"), 2);
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");

    // A pattern or a prefix is not an address.
    for (const char *url : { "Cookie:sid@127.0.0.1%", "Cookie:sid@localhost", "Cookie:%", "cookie:sid@localhost/" })
        EXPECT_EQ(deleteUrlCacheEntry(url).error, plat::ERROR_FILE_NOT_FOUND) << url;
    // Still rows 3 and 4: a percent sign, a missing path or a lower-case prefix makes an address
    // that matches nothing.
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM moz_cookies"), 2);
}

// A history fixture with pages in every relation the removal must respect.
struct HistoryFixture {
    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of their declaration.
    FirefoxHome home;
    std::string places = home.profileDir() + "/places.sqlite";
    std::string favicons = home.profileDir() + "/favicons.sqlite";

    HistoryFixture()
    {
        // Local to the constructor, so it is destroyed before a test opens the databases.
        PlacesWriter w(home.profileDir());
        // Page a has visits, an annotation, input history, metadata and a favicon, but neither a
        // bookmark nor a keyword. It can therefore go, and must take all of that with it.
        const auto a = w.addPlace(std::string(kSite) + "/a", "A");
        w.addVisit(a, 1000);
        w.addVisit(a, 2000);
        w.addAnnotation(a, "note");
        w.addInputHistory(a, "a");
        w.addFavicon(std::string(kSite) + "/a", std::string(kSite) + "/favicon.ico");
        const auto b = w.addPlace(std::string(kSite) + "/b", "B");
        w.addVisit(b, 3000);
        w.addMetadata(b, a); // b was reached from a
        w.addMetadata(a, 0);
        // The only page of its host, so its origin has to go with it.
        w.addVisit(w.addPlace("http://solo.test/c"), 4000);
        const auto bookmarked = w.addPlace(std::string(kSite) + "/bookmarked");
        w.addVisit(bookmarked, 5000);
        w.addBookmark(bookmarked, "kept");
        const auto keyword = w.addPlace(std::string(kSite) + "/keyword");
        w.addVisit(keyword, 6000);
        w.addKeyword(keyword, "kw");
        const auto miscounted = w.addPlace(std::string(kSite) + "/miscounted");
        w.addVisit(miscounted, 7000);
        w.addBookmark(miscounted, "count lost");
        // Has to come after addBookmark, so that the count is wrong when the test starts. A
        // deletion that relied on foreign_count alone would drop a page that a bookmark still
        // points to.
        w.places().run("UPDATE moz_places SET foreign_count = 0 WHERE id = ?", { miscounted });
        w.addVisit(w.addPlace(std::string(kSite) + "/q'uote%20\"x?y=1;--"), 8000);
        // In the database but without a visit, so it serves as an address that is not listed and
        // cannot be deleted as visited.
        w.addBookmark(w.addPlace(std::string(kSite) + "/unvisited"), "never visited");
    }
    // Queries the database file anew each time, so numbers taken before and after a deletion can
    // be compared.
    std::int64_t count(const std::string &sql, const std::string &url = {}) const { return queryInt(places, sql, url); }
};

// placeKept is set for pages that a bookmark or a keyword still refers to, originGone where no
// page of the origin is left.
struct HistoryCase {
    const char *name;
    const char *path; // on kSite unless it starts with "http"
    bool placeKept;
    bool originGone;
};

void PrintTo(const HistoryCase &c, std::ostream *os)
{
    *os << c.name;
}

class HistoryDeletion : public ::testing::TestWithParam<HistoryCase> { };

// Takes counts first, deletes one visited address, then checks the page, the visits and bookmarks
// of the other pages, and that no row is left pointing to a page or origin that is gone.
TEST_P(HistoryDeletion, VisitsGoAndReferencedPagesStay)
{
    const HistoryCase &c = GetParam();
    HistoryFixture f;
    const std::string url = std::string(c.path).starts_with("http") ? c.path : std::string(kSite) + c.path;
    const std::int64_t bookmarks = f.count("SELECT count(*) FROM moz_bookmarks");
    // Compared later for kept pages. The miscounted page starts at 0 and must still hold 0, so the
    // deletion leaves a wrong count as it found it.
    const std::int64_t foreignCount = f.count("SELECT foreign_count FROM moz_places WHERE url = ?", url);
    const std::int64_t otherVisits = f.count(
        "SELECT count(*) FROM moz_historyvisits v JOIN moz_places p ON p.id = v.place_id WHERE p.url <> ?", url);
    // Read now because the page row that names the origin may be gone afterwards.
    const std::int64_t origin = f.count("SELECT origin_id FROM moz_places WHERE url = ?", url);

    const ScopedHome scoped(f.home.home());
    // Without this, an address that was never listed would pass the check after the deletion.
    ASSERT_TRUE(isListed("Visited: " + url));
    const DeleteResult result = deleteUrlCacheEntry("Visited: " + url);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(isListed("Visited: " + url));

    EXPECT_EQ(f.count("SELECT count(*) FROM moz_historyvisits v JOIN moz_places p ON p.id = v.place_id"
                      " WHERE p.url = ?",
                  url),
        0);
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_historyvisits v JOIN moz_places p ON p.id = v.place_id"
                      " WHERE p.url <> ?",
                  url),
        otherVisits);
    // The joins above skip visits whose page is gone, so orphans are counted on their own.
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_historyvisits WHERE place_id NOT IN (SELECT id FROM moz_places)"), 0);
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_bookmarks"), bookmarks);
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_bookmarks WHERE fk NOT IN (SELECT id FROM moz_places)"), 0);
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_places WHERE url = ?", url), c.placeKept ? 1 : 0);
    // A kept page must look unvisited: a visit count of 0, no date of a last visit, and its
    // frecency marked for recalculation.
    if (c.placeKept) {
        EXPECT_EQ(f.count("SELECT visit_count FROM moz_places WHERE url = ?", url), 0);
        EXPECT_EQ(f.count("SELECT last_visit_date IS NULL FROM moz_places WHERE url = ?", url), 1);
        EXPECT_EQ(f.count("SELECT recalc_frecency FROM moz_places WHERE url = ?", url), 1);
        EXPECT_EQ(f.count("SELECT foreign_count FROM moz_places WHERE url = ?", url), foreignCount);
    }
    // SQL cannot take a table name as a bound parameter, so these fixed names are joined into the
    // text.
    for (const char *table : { "moz_annos", "moz_inputhistory", "moz_places_metadata" })
        EXPECT_EQ(f.count(std::string("SELECT count(*) FROM ") + table
                      + " WHERE place_id NOT IN (SELECT id FROM moz_places)"),
            0)
            << table;
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_places_metadata WHERE referrer_place_id IS NOT NULL"
                      " AND referrer_place_id NOT IN (SELECT id FROM moz_places)"),
        0);
    // The origin of kSite is shared by several pages and stays while one is left; solo.test had a
    // single page.
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_origins WHERE id = ?", std::to_string(origin)), c.originGone ? 0 : 1);
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_places WHERE origin_id NOT IN (SELECT id FROM moz_origins)"), 0);
    EXPECT_EQ(queryText(f.places, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(f.count("SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

// The last address tests quoting: pasted into SQL, its quote would end the string and its "--"
// would start a comment, and in a LIKE pattern its % would be a wildcard.
INSTANTIATE_TEST_SUITE_P(Firefox, HistoryDeletion,
    ::testing::Values(HistoryCase { "page_with_annotations_metadata_and_favicon", "/a", false, false },
        HistoryCase { "last_page_of_its_origin", "http://solo.test/c", false, true },
        HistoryCase { "bookmarked_page_stays", "/bookmarked", true, false },
        HistoryCase { "page_with_a_keyword_stays", "/keyword", true, false },
        HistoryCase { "bookmark_with_a_wrong_foreign_count_stays", "/miscounted", true, false },
        HistoryCase { "quotes_and_percent_in_the_address", "/q'uote%20\"x?y=1;--", false, false }),
    [](const ::testing::TestParamInfo<HistoryCase> &param) { return std::string(param.param.name); });

TEST(FirefoxDeletion, RemovedPageTakesItsFaviconMappingAndLeavesOthersMetadata)
{
    HistoryFixture f;
    const ScopedHome scoped(f.home.home());
    ASSERT_TRUE(deleteUrlCacheEntry(std::string("Visited: ") + kSite + "/a").ok);
    // Only page a was given a favicon, so both tables must end up empty.
    EXPECT_EQ(queryInt(f.favicons, "SELECT count(*) FROM moz_pages_w_icons"), 0);
    EXPECT_EQ(queryInt(f.favicons, "SELECT count(*) FROM moz_icons_to_pages"), 0);
    // b's own metadata stays; it only forgets that it was reached from a.
    EXPECT_EQ(f.count("SELECT count(*) FROM moz_places_metadata m JOIN moz_places p ON p.id = m.place_id"
                      " WHERE p.url = ? AND m.referrer_place_id IS NULL",
                  std::string(kSite) + "/b"),
        1);
}

TEST(FirefoxDeletion, AddressesThatAreNotListedChangeNothing)
{
    HistoryFixture f;
    {
        // A temporary, destroyed at the end of the statement and so before the digest is taken.
        CookiesWriter(f.home.profileDir()).add({ "sid", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
    }
    f.home.addCacheEntry(entry("", std::string(kSite) + "/cached"));
    // Taken once all the data is written, so a later difference can only come from the deletion
    // calls.
    const auto before = treeDigest(f.home.home());
    const ScopedHome scoped(f.home.home());
    // Near misses of what the profile holds: a page without visits, bare prefixes, an added slash,
    // a wildcard, and bytes that are not UTF-8. The last is a visited page asked for without
    // "Visited: ", which makes it a cache address, and nothing is cached there.
    for (const std::string &url : { std::string("Visited: ") + kSite + "/unvisited", std::string("Visited: "),
             std::string("Cookie:"), std::string(), std::string(kSite) + "/cached/",
             std::string("Visited: ") + kSite + "/%", std::string("\xFF\xFE"), std::string(kSite) + "/a" }) {
        const DeleteResult result = deleteUrlCacheEntry(url);
        EXPECT_FALSE(result.ok) << url;
        EXPECT_EQ(result.error, plat::ERROR_FILE_NOT_FOUND) << url;
    }
    EXPECT_EQ(treeDigest(f.home.home()), before);
}

TEST(FirefoxDeletion, NothingChangesWhileFirefoxHoldsTheProfile)
{
    HistoryFixture f;
    {
        CookiesWriter(f.home.profileDir()).add({ "sid", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
    }
    const std::string cached = std::string(kSite) + "/cached";
    f.home.addCacheEntry(entry("", cached));
    // Lets the digest show whether the index was removed in spite of the lock.
    f.home.tree().write(f.home.cacheRelative() + "/index", "index");
    const auto before = treeDigest(f.home.home());

    const ScopedHome scoped(f.home.home());
    {
        // Held for this block only; the deletions after it run with the lock released.
        LockHolder firefox(f.home.profileDir() + "/.parentlock");
        for (const std::string &url :
            { cached, std::string("Cookie:sid@127.0.0.1/"), "Visited: " + std::string(kSite) + "/a" }) {
            const DeleteResult result = deleteUrlCacheEntry(url);
            EXPECT_FALSE(result.ok) << url;
            EXPECT_EQ(result.error, plat::ERROR_SHARING_VIOLATION) << url;
        }
        // A cache entry that does not exist is reported as such even under the lock. Cookies and
        // visits differ, as the next test shows.
        EXPECT_EQ(deleteUrlCacheEntry(std::string(kSite) + "/never-cached").error, plat::ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(treeDigest(f.home.home()), before);
    }
    // Firefox has gone; its "lock" link stays behind, naming a process that no longer runs.
    ASSERT_EQ(::symlink("127.0.0.1:+999999", (f.home.profileDir() + "/lock").c_str()), 0);
    // The three addresses refused above, one of each kind, must now succeed.
    EXPECT_TRUE(deleteUrlCacheEntry(cached).ok);
    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:sid@127.0.0.1/").ok);
    EXPECT_TRUE(deleteUrlCacheEntry("Visited: " + std::string(kSite) + "/a").ok);
}

// Firefox keeps cookies and visits in memory and writes them out later: while
// it runs, its files do not tell what it holds, so every address is refused,
// also one the files do not show.
TEST(FirefoxDeletion, WhileFirefoxRunsEveryAddressOfItsDatabasesIsRefused)
{
    HistoryFixture f;
    {
        CookiesWriter(f.home.profileDir()).add({ "sid", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
    }
    const auto before = treeDigest(f.home.home());
    const ScopedHome scoped(f.home.home());
    LockHolder firefox(f.home.profileDir() + "/.parentlock");
    // None of these has a visit or cookie row in the files. Without the lock such an address gives
    // ERROR_FILE_NOT_FOUND, as the unvisited page does in AddressesThatAreNotListedChangeNothing.
    for (const std::string &url : { std::string("Cookie:absent@127.0.0.1/"), std::string("Cookie:sid@127.0.0.1/none"),
             "Visited: " + std::string(kSite) + "/unvisited", "Visited: " + std::string(kSite) + "/absent" }) {
        const DeleteResult result = deleteUrlCacheEntry(url);
        EXPECT_FALSE(result.ok) << url;
        EXPECT_EQ(result.error, plat::ERROR_SHARING_VIOLATION) << url;
    }
    EXPECT_EQ(treeDigest(f.home.home()), before);
}

TEST(FirefoxDeletion, NeverThroughASymbolicLinkToAnEntryOrToSomeoneElsesFile)
{
    FirefoxHome home;
    // A cache "entry" that is a link to a valid entry file elsewhere.
    const Cache2EntryContent linked = entry("", std::string(kSite) + "/linked");
    // The link gets the file name that belongs to this key, and its target is a well-formed entry.
    // A refusal can then come only from the link or from the owner of the target.
    home.tree().write("outside/entry", cache2FileBytes(linked));
    ASSERT_EQ(::symlink(home.tree().path("outside/entry").c_str(),
                  (home.cacheDir() + "/entries/" + cache2FileName(linked.key)).c_str()),
        0);
    // A cookie database that is a link to another database.
    {
        CookiesWriter elsewhere(home.tree().path("outside"));
        elsewhere.add({ "sid", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
    }
    ASSERT_EQ(
        ::symlink(home.tree().path("outside/cookies.sqlite").c_str(), (home.profileDir() + "/cookies.sqlite").c_str()),
        0);
    // The linked database belongs to someone else (a link to the user's own file would be followed).
    const passwd *nobody = ::getpwnam("nobody");
    // The tests need this account on the machine. Giving files to another owner also takes root
    // rights, so for an ordinary user the assertion on lchown ends the test.
    ASSERT_NE(nobody, nullptr);
    for (const char *file : { "outside", "outside/entry", "outside/cookies.sqlite" })
        ASSERT_EQ(::lchown(home.tree().path(file).c_str(), nobody->pw_uid, nobody->pw_gid), 0) << file;
    const auto before = treeDigest(home.tree().path("outside"));

    const ScopedHome scoped(home.home());
    EXPECT_FALSE(deleteUrlCacheEntry(std::string(kSite) + "/linked").ok);
    EXPECT_FALSE(deleteUrlCacheEntry("Cookie:sid@127.0.0.1/").ok);
    EXPECT_EQ(treeDigest(home.tree().path("outside")), before);
}

// One cookie as Firefox keeps it in one profile: without origin attributes,
// in two containers, and partitioned under two top-level sites (the rows
// Firefox ESR writes for a frame of another site).
const std::vector<std::string> kCopiesOfOneCookie = { "", "^userContextId=1", "^userContextId=2",
    "^partitionKey=%28https%2Cexample.com%29", "^userContextId=2&partitionKey=%28https%2Cexample.org%29" };

// A profile with the copies of kCopiesOfOneCookie, the user's home.
struct CopiesOfOneCookieHome {
    // Called while db is being initialised: it writes the rows and returns the same home, so the
    // cookies are in place before scoped makes the home current.
    static const FirefoxHome &withCopies(const FirefoxHome &home)
    {
        CookiesWriter cookies(home.profileDir());
        for (const std::string &attributes : kCopiesOfOneCookie)
            cookies.add({ "jsck", "1", "127.0.0.1", "/", 4102444800000, 1, 1, 1, attributes });
        return home;
    }

    // Must stay the first member, since db and scoped are both initialised from it. It is also
    // destroyed last, after scoped.
    FirefoxHome firefox;
    const std::string db = withCopies(firefox).profileDir() + "/cookies.sqlite";
    const ScopedHome scoped { firefox.home() };
};

// Sorted by id, and so in the order of insertion, which lets the result be compared directly with
// a list in the order of kCopiesOfOneCookie.
std::vector<std::string> originAttributesLeft(const std::string &db)
{
    return queryRows(db, "SELECT originAttributes FROM moz_cookies WHERE name = 'jsck' ORDER BY id");
}

TEST(FirefoxDeletion, AListedRowDeletesItsOwnCopyOfACookieAlone)
{
    const CopiesOfOneCookieHome home;
    const std::string &db = home.db;
    const std::string url = "Cookie:jsck@127.0.0.1/";

    std::vector<ListedEntry> listed = listUrlCache();
    // An assertion, because the code below indexes all five rows.
    ASSERT_EQ(listed.size(), kCopiesOfOneCookie.size());
    std::vector<std::string> keys;
    for (const ListedEntry &entry : listed) {
        EXPECT_EQ(entry.url, url);
        keys.push_back(entry.key);
    }
    // Values in a key are percent-encoded, with ^ as %5E and = as %3D, so a value cannot be taken
    // for another column. These two checks also tie the listing to the order of
    // kCopiesOfOneCookie; the loop below uses one index for both.
    EXPECT_EQ(keys[0], "host=127.0.0.1&originAttributes=");
    EXPECT_EQ(keys[1], "host=127.0.0.1&originAttributes=%5EuserContextId%3D1");

    // Each row in turn, from the middle out: its own copy goes, the others stay.
    std::vector<std::string> left = kCopiesOfOneCookie;
    for (const std::size_t i : { 3u, 0u, 2u, 4u, 1u }) {
        SCOPED_TRACE(kCopiesOfOneCookie[i]);
        // The address and the file fit all the remaining copies; the key alone picks the row.
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry(url.c_str(), listed[i].localFileName.c_str(), keys[i].c_str()),
            quillet::urlcache::DeleteOutcome::Deleted);
        // Erased by value because positions shift as the list shrinks. The attributes are all
        // different, so the find hits the right copy.
        left.erase(std::find(left.begin(), left.end(), kCopiesOfOneCookie[i]));
        EXPECT_EQ(originAttributesLeft(db), left);
        // The same row once more: its key fits nothing now, and no other copy may be taken in its
        // place.
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry(url.c_str(), listed[i].localFileName.c_str(), keys[i].c_str()),
            quillet::urlcache::DeleteOutcome::NotFound);
    }
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
}

// Two cookies whose addresses read the same: "x" of kept.example on the path
// "/y@.evil.test/", and "x@kept.example/y" of .evil.test on "/". The row's
// key names its own host, and deletes that row alone.
TEST(FirefoxDeletion, AnAddressOfTwoReadingsDeletesTheRowItsKeyNames)
{
    FirefoxHome home;
    {
        CookiesWriter cookies(home.profileDir());
        cookies.add({ "x", "1", "kept.example", "/y@.evil.test/", 4102444800000, 1, 1, 1, "" });
        cookies.add({ "x@kept.example/y", "1", ".evil.test", "/", 4102444800000, 1, 1, 1, "" });
    }
    const std::string db = home.profileDir() + "/cookies.sqlite";
    const ScopedHome scoped(home.home());
    const std::vector<ListedEntry> listed = listUrlCache();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].url, listed[1].url);
    // Looked up by the host in its key, so the test does not depend on which row is listed first.
    const auto tracker = std::find_if(
        listed.begin(), listed.end(), [](const ListedEntry &e) { return e.key.starts_with("host=.evil.test&"); });
    ASSERT_NE(tracker, listed.end());
    EXPECT_EQ(
        plat::DeleteListedUrlCacheEntry(tracker->url.c_str(), tracker->localFileName.c_str(), tracker->key.c_str()),
        quillet::urlcache::DeleteOutcome::Deleted);
    EXPECT_EQ(queryRows(db, "SELECT host FROM moz_cookies"), std::vector<std::string> { "kept.example" });
}

TEST(FirefoxDeletion, AKeyThatNamesNoColumnOfTheStoreDeletesNothing)
{
    const CopiesOfOneCookieHome home;
    const std::string &db = home.db;
    // at() throws if the listing is empty, so the test cannot go on with a missing row.
    const std::string file = listUrlCache().at(0).localFileName;
    // The first two keys are well formed but fit no row. Others would do harm if read loosely:
    // "originAttributes=" without a host would hit the first copy, and "value=1" all five. The
    // rest have an unknown column, a broken escape, a quote, a space in the name or no equals
    // sign.
    for (const char *key : { "host=127.0.0.1&originAttributes=%5EuserContextId%3D9",
             "host=other.test&originAttributes=", "originAttributes=", "value=1",
             "no_such_column=", "originAttributes=%5", "originAttributes=\"", "x y=1", "originAttributes" }) {
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry("Cookie:jsck@127.0.0.1/", file.c_str(), key),
            quillet::urlcache::DeleteOutcome::NotFound)
            << key;
    }
    EXPECT_EQ(originAttributesLeft(db), kCopiesOfOneCookie);
}

TEST(FirefoxDeletion, OlderCookieSchemasKeyTheirRowsByWhatTheyHave)
{
    // Firefox 38 to 48 kept the app and the browser element instead of origin
    // attributes; before that the row's host, name and path were its whole key.
    const struct {
        const char *schema;
        // Expected key of the row inserted first: the columns of the table's UNIQUE constraint
        // without name and path, with the host in front.
        const char *firstKey;
    } cases[] = {
        { "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, baseDomain TEXT, appId INTEGER DEFAULT 0,"
          " inBrowserElement INTEGER DEFAULT 0, name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER,"
          " lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER,"
          " CONSTRAINT moz_uniqueid UNIQUE (name, host, path, appId, inBrowserElement))",
            "host=127.0.0.1&appId=0&inBrowserElement=0" },
        { "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, baseDomain TEXT, name TEXT, value TEXT, host TEXT,"
          " path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER,"
          " isHttpOnly INTEGER, CONSTRAINT moz_uniqueid UNIQUE (name, host, path))",
            "host=127.0.0.1" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.schema);
        // A new home for each schema, so the second table is not created over the first.
        FirefoxHome home;
        {
            DatabaseWriter db(home.profileDir() + "/cookies.sqlite", c.schema, 5);
            // Names only columns that both schemas have. In the first one appId and
            // inBrowserElement take their default of 0, which is what its expected key holds.
            db.run("INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime)"
                   " VALUES ('jsck', '1', '127.0.0.1', '/', 4102444800, 1, 1)");
            // Differs from the first row in its name alone, and must survive the deletion.
            db.run("INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, creationTime)"
                   " VALUES ('other', '1', '127.0.0.1', '/', 4102444800, 1, 1)");
        }
        const ScopedHome scoped(home.home());
        const std::vector<ListedEntry> listed = listUrlCache();
        ASSERT_EQ(listed.size(), 2u);
        // Relies on the listing giving the row inserted first before the other.
        EXPECT_EQ(listed[0].key, c.firstKey);
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry(
                      listed[0].url.c_str(), listed[0].localFileName.c_str(), listed[0].key.c_str()),
            quillet::urlcache::DeleteOutcome::Deleted);
        EXPECT_EQ(queryRows(home.profileDir() + "/cookies.sqlite", "SELECT name FROM moz_cookies"),
            std::vector<std::string> { "other" });
    }
}

} // namespace
