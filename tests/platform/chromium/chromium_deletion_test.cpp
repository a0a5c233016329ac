// Deleting from a Chromium profile through the URL cache API: exactly the
// entry named, nothing while the browser runs, never through a link.

#include <api_walk.h>
#include <child_process.h>
#include <chromium_fixture.h>
#include <posix_locks.h>
#include <sqlite_query.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <last_error.h>
#include <urlcache/chromium/cache_key.h>
#include <urlcache/chromium/simple_index.h>
#include <urlcache/kit/process_liveness.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

using namespace quillet::test_support;
using quillet::urlcache::chromium::entryFileName;
using quillet::urlcache::chromium::entryHashOfKey;
namespace writer = quillet::writer;

namespace {

const std::string kSite = "http://127.0.0.1:8080";

// Builds the cache key under which the fixture stores a response. The address is only its last
// part, and file names come from the hash of the whole key, so tests must go through this function
// and cannot hash the address alone.
std::string keyFor(const std::string &url)
{
    return "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not. The tests on
// the browser's lock and on a link in the cache folder rely on this.
bool exists(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// On a false result the reason is in GetLastError(), which the tests read straight after, before
// another call can replace it.
bool deleteEntry(const std::string &url)
{
    return plat::DeleteUrlCacheEntry(url.c_str()) != plat::FALSE;
}

// Addresses that a careless implementation would treat as SQL or as a pattern.
const std::vector<std::string> kTrickyNames
    = { "a'b", "%", "_", "x' OR '1'='1", "\"; DROP TABLE cookies; --", "name@with@ats", "a/b@c", "we/ird@na/me" };
// "/a_c" and "/%" are dangerous as LIKE patterns, since both would also match "/abc", the address
// that has to survive.
const std::vector<std::string> kTrickyUrls
    = { kSite + "/?q='; DROP TABLE urls; --", kSite + "/100%25", kSite + "/%", kSite + "/a_c", kSite + "/it's" };

// Each test starts from a fresh home folder with four cached responses, a cookie database and a
// history database. It deletes through the public call and then looks at the files and tables
// directly, so a wrong answer from the API cannot hide a wrong effect on disk. Every store also
// holds neighbours of the deleted item, which must still be there afterwards.
class ChromiumDeletionTest : public testing::Test {
protected:
    void SetUp() override
    {
        profile = std::make_unique<ChromiumProfileFixture>(home.path() + "/.config", home.path() + "/.cache");
        for (const char *path : { "/a.png", "/b.png", "/big.bin", "/'quoted'%20.png" }) {
            CachedResponse response { keyFor(kSite + path), "body", { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} };
            // Only this entry gets sparse data, so it has an "s" file beside its "0" file and can
            // show whether all the files of an entry go.
            if (std::string(path) == "/big.bin")
                response.sparse = { { 0, "range" } };
            profile->addCacheEntry(response);
        }
        writer::CookiesWriter cookies(profile->cookiesPath());
        for (const std::string &name : kTrickyNames)
            cookies.add({ "127.0.0.1", name, "/", "v", "", "", 1, 0, 1, 1 });
        // Two cookies with the same name and host that differ in their path alone, so a deletion
        // that ignored the path would take both.
        cookies.add({ "127.0.0.1", "abc", "/", "v", "", "", 1, 0, 1, 1 });
        cookies.add({ "127.0.0.1", "abc", "/other", "v", "", "", 1, 0, 1, 1 });
        // A failed assertion in SetUp keeps the test body from running on a half-built profile.
        ASSERT_TRUE(cookies.finish());

        writer::HistoryWriter history(profile->historyPath());
        // The inner call returns the id of the new address, which the visit needs to refer to it.
        for (const std::string &url : kTrickyUrls)
            history.addVisit({ history.addUrl({ url, "", 1, 0, 10 }), 10 });
        history.addVisit({ history.addUrl({ kSite + "/abc", "", 1, 0, 10 }), 10 });
        ASSERT_TRUE(history.finish());
    }

    // Gives the path of one file of an entry. The files share the hash of the key and differ in
    // the suffix: "0" is the entry file, "1" holds stream 2 and "s" the sparse data.
    std::string cacheFile(const std::string &path, char suffix) const
    {
        return profile->cacheDir() + '/' + entryFileName(entryHashOfKey(keyFor(kSite + path)), suffix);
    }
    std::size_t cookieCount() const { return queryRows(profile->cookiesPath(), "SELECT name FROM cookies").size(); }
    std::size_t urlCount() const { return queryRows(profile->historyPath(), "SELECT url FROM urls").size(); }

    // Declared before the profile and therefore destroyed after it, so the folder outlasts the
    // object that works in it.
    TempHome home;
    std::unique_ptr<ChromiumProfileFixture> profile;
};

TEST_F(ChromiumDeletionTest, CacheEntryLosesAllItsFilesAndNothingElse)
{
    ASSERT_TRUE(exists(cacheFile("/big.bin", 's')));
    // The fixture does not make a "1" file for this entry, so it is added by hand to have all
    // three kinds present.
    writer::writeFile(cacheFile("/big.bin", '1'), "stream 2");
    EXPECT_TRUE(deleteEntry(kSite + "/big.bin"));
    for (const char suffix : { '0', '1', 's' })
        EXPECT_FALSE(exists(cacheFile("/big.bin", suffix))) << suffix;
    EXPECT_TRUE(exists(cacheFile("/a.png", '0')));
    EXPECT_TRUE(exists(cacheFile("/b.png", '0')));
    // The index file lies in the same folder as the entry files and must not be swept away with
    // them.
    EXPECT_TRUE(exists(profile->cacheDir() + "/index"));

    const auto listed = listUrlCache();
    EXPECT_EQ(findListed(listed, kSite + "/big.bin"), nullptr);
    EXPECT_NE(findListed(listed, kSite + "/a.png"), nullptr);

    // Deleting again must report that nothing was found, which shows the first call left no
    // remainder that still counts as the entry.
    EXPECT_FALSE(deleteEntry(kSite + "/big.bin"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
}

// Makes a file immutable while alive (root on a file system that knows the
// flag, such as ext4); `set()` tells whether it could.
class ImmutableFile {
public:
    explicit ImmutableFile(const std::string &path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // The flag can be changed only through an open descriptor. A failure of either step leaves
        // m_set false, and the destructor then has nothing to undo.
        m_set = m_fd >= 0 && change(true);
    }
    ~ImmutableFile()
    {
        // The flag is cleared before the descriptor is closed, as change() needs it. A file left
        // immutable could not be deleted, neither by the second attempt in the test nor with the
        // temporary home.
        if (m_set)
            change(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would clear the flag while the first object still counts on it, and would close the
    // same descriptor twice.
    ImmutableFile(const ImmutableFile &) = delete;
    ImmutableFile &operator=(const ImmutableFile &) = delete;
    bool set() const { return m_set; }

private:
    bool change(bool on)
    {
        int flags = 0;
        // The call that sets flags replaces the whole set, so the current ones are read first and
        // only the immutable bit is changed.
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    int m_fd;
    bool m_set = false;
};

// A file of an entry that cannot be removed: the files before it in the
// order of removal go, the entry file stays with its content, the entry
// stays listed, and the answer says what happened. Once the file can go, the
// same row deletes the rest.
TEST_F(ChromiumDeletionTest, EntryWithAFileThatCannotGoStaysListed)
{
    using quillet::urlcache::DeleteOutcome;
    // The outcomes follow from the order of removal: first "1", then "s", and the entry file "0"
    // last. A stuck "s" without stream 2 means nothing went, so Failed; with stream 2 one file is
    // already gone, so PartlyDeleted.
    const struct {
        char stuck;
        bool withStream2;
        DeleteOutcome outcome;
    } cases[] = {
        { 's', false, DeleteOutcome::Failed }, // nothing went
        { 's', true, DeleteOutcome::PartlyDeleted }, // stream 2 went before
        { '0', true, DeleteOutcome::PartlyDeleted }, // everything but the entry file went
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.stuck) + (c.withStream2 ? " with stream 2" : ""));
        const std::string url = kSite + "/big.bin";
        // Each round ends with the entry deleted, so the second and third build it anew, while the
        // first uses the one from SetUp.
        if (!exists(cacheFile("/big.bin", '0'))) {
            CachedResponse response { keyFor(url), "body", { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} };
            response.sparse = { { 0, "range" } };
            profile->addCacheEntry(response);
        }
        if (c.withStream2)
            writer::writeFile(cacheFile("/big.bin", '1'), "stream 2");
        const std::vector<ListedEntry> before = listUrlCache();
        const ListedEntry *listed = findListed(before, url);
        ASSERT_NE(listed, nullptr);
        // Kept for both deletions: the retry has to work with the row as it was listed before the
        // first attempt.
        const std::string localFile = listed->localFileName;
        {
            // Lives only in this block, so the file can be removed again by the time of the second
            // deletion.
            const ImmutableFile stuck(cacheFile("/big.bin", c.stuck));
            if (!stuck.set())
                GTEST_SKIP() << "making a file immutable needs root and a file system that knows the flag";
            EXPECT_EQ(plat::DeleteListedUrlCacheEntry(url.c_str(), localFile.c_str()), c.outcome);
            // Holds in every case: stream 2 either was never there or went first.
            EXPECT_FALSE(exists(cacheFile("/big.bin", '1')));
            EXPECT_TRUE(exists(cacheFile("/big.bin", '0')));
            // The "s" file remains only when it is the stuck one; when "0" is stuck, it was
            // removed before the entry file was tried.
            EXPECT_EQ(exists(cacheFile("/big.bin", 's')), c.stuck == 's');
            EXPECT_NE(findListed(listUrlCache(), url), nullptr) << "the entry stays listed";
        }
        EXPECT_EQ(plat::DeleteListedUrlCacheEntry(url.c_str(), localFile.c_str()), DeleteOutcome::Deleted);
        for (const char suffix : { '0', '1', 's' })
            EXPECT_FALSE(exists(cacheFile("/big.bin", suffix))) << suffix;
        EXPECT_EQ(findListed(listUrlCache(), url), nullptr);
    }
}

// Converts a modification time to microseconds since 1601, the scale of the index. The nanoseconds
// are cut to microseconds, then the 11644473600 seconds between 1601 and 1970 are added: one
// second after the start of 1970 gives 11644473601000000.
std::int64_t mtimeMicros1601(const std::string &path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return (std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) / 1000 + 11644473600000000;
}

TEST_F(ChromiumDeletionTest, FreshIndexLosesTheDeletedEntryAndStaysFresh)
{
    std::vector<writer::IndexRecord> records;
    for (const char *path : { "/a.png", "/b.png", "/big.bin" })
        records.push_back({ entryHashOfKey(keyFor(kSite + path)), 13441779704000000, 1000 });
    const std::string indexPath = profile->cacheDir() + "/index-dir/the-real-index";
    // The index counts as fresh because it carries the present modification time of the cache
    // folder. That time has to be read after the entries are created, as every new file in the
    // folder moves it.
    writer::writeFile(indexPath, writer::simpleIndexFile(records, mtimeMicros1601(profile->cacheDir())));

    ASSERT_TRUE(deleteEntry(kSite + "/big.bin"));
    ASSERT_TRUE(deleteEntry(kSite + "/b.png"));
    // The index is rewritten once for a series of deletions, before the next listing.
    EXPECT_EQ(findListed(listUrlCache(), kSite + "/big.bin"), nullptr);
    // Read only after the listing above, because the listing is what makes the pending rewrite
    // happen.
    const std::string bytes = readFile(indexPath);
    const auto index = quillet::urlcache::chromium::parseSimpleIndex(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    ASSERT_TRUE(index.has_value()) << "rewritten with a valid checksum";
    EXPECT_EQ(index->entries().size(), 1u);
    EXPECT_EQ(index->find(entryHashOfKey(keyFor(kSite + "/big.bin"))), nullptr);
    EXPECT_EQ(index->find(entryHashOfKey(keyFor(kSite + "/b.png"))), nullptr);
    EXPECT_NE(index->find(entryHashOfKey(keyFor(kSite + "/a.png"))), nullptr);
    // The remaining record was written with size 1000, and 1024 is that number rounded up to a
    // multiple of 256.
    EXPECT_EQ(index->cacheSize, 1024u);
    // The deletions themselves changed the folder's time, so the rewritten index must carry the
    // new one or it would be stale at once.
    EXPECT_EQ(index->cacheLastModified, mtimeMicros1601(profile->cacheDir())) << "fresh for the browser";
    // No temporary file may stay beside the index after the rewrite.
    EXPECT_FALSE(exists(profile->cacheDir() + "/index-dir/temp-index"));
}

// Deleted as one action, the entries leave the index at its end, before any listing.
TEST_F(ChromiumDeletionTest, IndexIsUpToDateWhenADeletionOfManyRowsEnds)
{
    std::vector<writer::IndexRecord> records;
    for (const char *path : { "/a.png", "/b.png", "/big.bin" })
        records.push_back({ entryHashOfKey(keyFor(kSite + path)), 13441779704000000, 1000 });
    const std::string indexPath = profile->cacheDir() + "/index-dir/the-real-index";
    writer::writeFile(indexPath, writer::simpleIndexFile(records, mtimeMicros1601(profile->cacheDir())));
    const std::vector<ListedEntry> listed = listUrlCache();
    std::vector<plat::LISTED_URL_CACHE_ENTRY> rows;
    for (const ListedEntry &e : listed) {
        // The rows hold plain pointers into the strings of "listed", so that vector must stay
        // unchanged until the deletion is over.
        if (e.url == kSite + "/big.bin" || e.url == kSite + "/b.png")
            rows.push_back({ e.url.c_str(), e.localFileName.c_str(), e.key.c_str() });
    }
    // Stops here unless both entries were listed, since the loop below checks only the answers it
    // gets.
    ASSERT_EQ(rows.size(), 2u);
    for (const auto &answer : plat::DeleteListedUrlCacheEntries(rows))
        EXPECT_EQ(answer, quillet::urlcache::DeleteOutcome::Deleted);

    // The index is read without listing again, because a listing would trigger the rewrite by
    // itself and hide a deletion that left it undone.
    const std::string bytes = readFile(indexPath);
    const auto index = quillet::urlcache::chromium::parseSimpleIndex(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->entries().size(), 1u);
    EXPECT_NE(index->find(entryHashOfKey(keyFor(kSite + "/a.png"))), nullptr);
    EXPECT_EQ(index->cacheLastModified, mtimeMicros1601(profile->cacheDir())) << "fresh for the browser";
}

TEST_F(ChromiumDeletionTest, StaleIndexIsLeftStale)
{
    const std::string indexPath = profile->cacheDir() + "/index-dir/the-real-index";
    // Stamped 1000000 microseconds, one second, before the folder's time, which makes it stale
    // from the start.
    const std::string stale = writer::simpleIndexFile(
        { { entryHashOfKey(keyFor(kSite + "/a.png")), 1, 1000 } }, mtimeMicros1601(profile->cacheDir()) - 1000000);
    writer::writeFile(indexPath, stale);
    ASSERT_TRUE(deleteEntry(kSite + "/a.png"));
    // Compared byte for byte. Giving it the current time would make an index that did not match
    // the folder look up to date, so it has to keep its old stamp, even though the entry it names
    // is gone.
    EXPECT_EQ(readFile(indexPath), stale);
}

TEST_F(ChromiumDeletionTest, AddressFullOfQuotesAndPercentDeletesOnlyItself)
{
    // The "%20" is part of the stored address and must be compared as it stands, not decoded to a
    // space.
    EXPECT_TRUE(deleteEntry(kSite + "/'quoted'%20.png"));
    EXPECT_FALSE(exists(cacheFile("/'quoted'%20.png", '0')));
    EXPECT_TRUE(exists(cacheFile("/a.png", '0')));

    std::size_t cookies = cookieCount();
    for (const std::string &name : kTrickyNames) {
        EXPECT_TRUE(deleteEntry("Cookie:" + name + "@127.0.0.1/")) << name;
        // The expected count drops by one per deletion, from 10 to 2. A name taken as a pattern or
        // split at the wrong "@" or "/" would remove more or nothing, and fail on that very name.
        EXPECT_EQ(cookieCount(), --cookies) << name;
    }
    EXPECT_EQ(queryRows(profile->cookiesPath(), "SELECT path FROM cookies WHERE name = 'abc' ORDER BY path"),
        (std::vector<std::string> { "/", "/other" }));
    // The cookie really named "%" is gone by now, so this must find nothing; as a pattern it would
    // match both "abc" cookies.
    EXPECT_FALSE(deleteEntry("Cookie:%@127.0.0.1/"));
    // Without the path after the host the address names no cookie, although two have this name and
    // host.
    EXPECT_FALSE(deleteEntry("Cookie:abc@127.0.0.1"));
    EXPECT_EQ(cookieCount(), 2u);

    std::size_t urls = urlCount();
    for (const std::string &url : kTrickyUrls) {
        EXPECT_TRUE(deleteEntry("Visited: " + url)) << url;
        // Here the count falls from 6 to 1, leaving "/abc", which "/a_c" would have taken along as
        // a pattern.
        EXPECT_EQ(urlCount(), --urls) << url;
    }
    EXPECT_EQ(queryRows(profile->historyPath(), "SELECT url FROM urls"), std::vector<std::string> { kSite + "/abc" });
    // The visits of the deleted addresses must go with them, so one visit is left for the one
    // address.
    EXPECT_EQ(queryRows(profile->historyPath(), "SELECT count(*) FROM visits"), std::vector<std::string> { "1" });
}

TEST_F(ChromiumDeletionTest, NoLockIsHeldOnARollbackJournalDatabaseBetweenTwoDeletions)
{
    // A home left alone keeps its connections for the whole series.
    for (const char *folder : { "", "/.config", "/.cache" }) {
        const std::string path = home.path() + folder;
        // Both the access and the modification time are set a minute back, so that the folders
        // look untouched and the connections are kept between deletions. That is the case in which
        // a lock could linger.
        const struct timespec minuteAgo[2] = { { ::time(nullptr) - 60, 0 }, { ::time(nullptr) - 60, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), minuteAgo, 0), 0) << path;
    }
    for (const std::string &url : kTrickyUrls) {
        ASSERT_TRUE(deleteEntry("Visited: " + url)) << url;
        // Asked for this very process after every single deletion, not only at the end: an open
        // connection is fine, but a lock kept on the file would stand in the browser's way.
        EXPECT_TRUE(locksHeldOn(profile->historyPath(), ::getpid()).empty()) << url;
    }
    for (const std::string &name : kTrickyNames) {
        ASSERT_TRUE(deleteEntry("Cookie:" + name + "@127.0.0.1/")) << name;
        EXPECT_TRUE(locksHeldOn(profile->cookiesPath(), ::getpid()).empty()) << name;
    }
}

TEST_F(ChromiumDeletionTest, RunningBrowserKeepsEverythingAsItWas)
{
    struct Lock {
        const char *name;
        std::string host;
        long pid;
    };
    // The first lock names this process, which is certain to be running. The second names another
    // machine, where the process cannot be checked from here, so it has to count as running too.
    const Lock locks[] = { { "this_process", quillet::urlcache::localHostName(), ::getpid() },
        { "another_machine", "elsewhere.example", 1 } };
    for (const Lock &lock : locks) {
        profile->writeLock(lock.host, lock.pid);
        // Taken after the lock is written, so the lock is part of the state that must not change.
        const auto before = treeDigest(home.path());
        for (const std::string &url :
            { kSite + "/a.png", std::string("Cookie:abc@127.0.0.1/"), "Visited: " + kSite + "/abc" }) {
            EXPECT_FALSE(deleteEntry(url)) << lock.name << ' ' << url;
            EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION) << lock.name << ' ' << url;
        }
        EXPECT_FALSE(deleteEntry(kSite + "/not-cached"));
        // For the cache the files tell what exists, so an address that is not there is reported as
        // not found even while the browser runs.
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND) << "absent entries are not 'in use'";
        EXPECT_EQ(treeDigest(home.path()), before) << lock.name;
    }
}

// The browser keeps cookies and visits in memory and writes them out later:
// while it runs, its files do not tell what it holds, so every address is
// refused, also one the files do not show.
TEST_F(ChromiumDeletionTest, WhileTheBrowserRunsEveryAddressOfItsDatabasesIsRefused)
{
    profile->writeLock(quillet::urlcache::localHostName(), ::getpid());
    const auto before = treeDigest(home.path());
    // An unknown cookie name, a known name with an unknown path, and an unknown visit: none is in
    // the files, and still each must be answered as in use.
    for (const std::string &url : { std::string("Cookie:absent@127.0.0.1/"), std::string("Cookie:abc@127.0.0.1/none"),
             "Visited: " + kSite + "/absent" }) {
        EXPECT_FALSE(deleteEntry(url)) << url;
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION) << url;
    }
    EXPECT_EQ(treeDigest(home.path()), before);
}

TEST_F(ChromiumDeletionTest, StaleLockDoesNotBlock)
{
    // The lock names this machine and a process that no longer lives, so it is a leftover and all
    // three stores can be changed.
    profile->writeLock(quillet::urlcache::localHostName(), deadPid());
    EXPECT_TRUE(deleteEntry(kSite + "/a.png"));
    EXPECT_TRUE(deleteEntry("Cookie:abc@127.0.0.1/"));
    EXPECT_TRUE(deleteEntry("Visited: " + kSite + "/abc"));
    EXPECT_FALSE(exists(cacheFile("/a.png", '0')));
    EXPECT_TRUE(exists(profile->userDataDir() + "/SingletonLock")) << "the lock is the browser's to replace";
}

TEST_F(ChromiumDeletionTest, LinkInTheCacheFolderIsNeverFollowed)
{
    const std::string precious = home.path() + "/precious";
    writer::writeFile(precious, "not a cache file");
    ::unlink(cacheFile("/big.bin", 's').c_str());
    // The entry's "s" file is replaced by a link to a file outside the cache, whose content is
    // checked at the end.
    ASSERT_EQ(::symlink(precious.c_str(), cacheFile("/big.bin", 's').c_str()), 0);

    // The link would stay behind a deletion: the entry goes whole or not at all.
    EXPECT_FALSE(deleteEntry(kSite + "/big.bin"));
    // The refusal has to come before the first removal, or the entry would be left in pieces.
    EXPECT_TRUE(exists(cacheFile("/big.bin", '0')));
    EXPECT_EQ(readFile(precious), "not a cache file");
    EXPECT_TRUE(exists(cacheFile("/big.bin", 's'))) << "a link is left alone, not unlinked";
}

TEST_F(ChromiumDeletionTest, DamagedDatabaseIsNotTouched)
{
    // Filled with "x", the file has no SQLite header, so it cannot be opened as a database.
    writer::writeFile(profile->cookiesPath(), std::string(4096, 'x'));
    const auto before = treeDigest(home.path());
    EXPECT_FALSE(deleteEntry("Cookie:abc@127.0.0.1/"));
    // The digest covers the whole home, so a repaired file or a new journal beside the database
    // would be noticed as well.
    EXPECT_EQ(treeDigest(home.path()), before);
}

// The visits form the chain a, b, reload of b, c, and the first visit of b is also the opener of
// c's visit. Deleting b takes the two middle links out, and what is left must join up again
// without naming either of them.
TEST(ChromiumHistoryDeletionTest, RedirectChainStaysWholeAndNothingPointsAtTheGoneUrl)
{
    TempHome home;
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    // The ids are declared outside the block because the checks need them, while the writer inside
    // must be finished and gone before the deletion opens the database.
    std::int64_t a = 0, b = 0, c = 0, va = 0, vb1 = 0, vb2 = 0, vc = 0;
    {
        writer::HistoryWriter history(profile.historyPath());
        a = history.addUrl({ kSite + "/a", "", 1, 0, 10 });
        b = history.addUrl({ kSite + "/b", "", 2, 0, 30 });
        c = history.addUrl({ kSite + "/c", "", 1, 0, 40 });
        va = history.addVisit({ a, 10 });
        vb1 = history.addVisit({ b, 20, va });
        vb2 = history.addVisit({ b, 30, vb1, 0x30000008 }); // a reload of b
        // Comes from the reload of b and names b's first visit as its opener, so the two
        // references point to two different visits that will both go.
        vc = history.addVisit({ c, 40, vb2, 0x30000000, vb1 });
        const std::string ids = std::to_string(vb1) + ", " + std::to_string(vb2);
        // Puts a row into each table that can refer to b or its visits. The rows for c in
        // visited_links and clusters_and_visits are the ones that must survive.
        const std::string sql = "INSERT INTO visited_links(link_url_id, top_level_url, frame_url, visit_count) VALUES ("
            + std::to_string(b) + ", 'x', 'x', 2), (" + std::to_string(c)
            + ", 'y', 'y', 1);"
              "INSERT INTO segments(id, name, url_id) VALUES (7, 'http://127.0.0.1/b', "
            + std::to_string(b)
            + ");"
              "INSERT INTO segment_usage(segment_id, time_slot, visit_count) VALUES (7, 0, 2);"
              "INSERT INTO keyword_search_terms VALUES (1, "
            + std::to_string(b)
            + ", 't', 't');"
              "INSERT INTO visit_source(id, source) VALUES ("
            + std::to_string(vb1)
            + ", 1);"
              "INSERT INTO context_annotations(visit_id, context_annotation_flags) VALUES ("
            + std::to_string(vb2)
            + ", 0);"
              "INSERT INTO content_annotations(visit_id, annotation_flags, has_url_keyed_image) VALUES ("
            + std::to_string(vb1)
            + ", 0, 0);"
              "INSERT INTO clusters_and_visits(cluster_id, visit_id, url_for_deduping, normalized_url, url_for_display)"
              " VALUES (1, "
            + std::to_string(vb1) + ", '', '', ''), (1, " + std::to_string(vc)
            + ", '', '', '');"
              "INSERT INTO cluster_visit_duplicates VALUES ("
            + std::to_string(vc) + ", " + std::to_string(vb2)
            + ");"
              "UPDATE visits SET visited_link_id = 1 WHERE id IN ("
            + ids + ");";
        ASSERT_TRUE(history.execute(sql.c_str()));
        ASSERT_TRUE(history.finish());
    }
    ASSERT_TRUE(deleteEntry("Visited: " + kSite + "/b"));

    const std::string path = profile.historyPath();
    EXPECT_EQ(queryRows(path, "PRAGMA integrity_check"), std::vector<std::string> { "ok" });
    EXPECT_EQ(
        queryRows(path, "SELECT url FROM urls ORDER BY id"), (std::vector<std::string> { kSite + "/a", kSite + "/c" }));
    // The new origin is found by walking back over both deleted visits, from vb2 to vb1 to va.
    // Stopping after one step would leave c pointing at vb1, which is gone too.
    EXPECT_EQ(queryRows(path, "SELECT from_visit FROM visits WHERE id = " + std::to_string(vc)),
        std::vector<std::string> { std::to_string(va) })
        << "c now follows a";
    // Unlike the origin, the opener is not moved on to an earlier visit; it is reset to 0.
    EXPECT_EQ(queryRows(path, "SELECT opener_visit FROM visits WHERE id = " + std::to_string(vc)),
        std::vector<std::string> { "0" });
    const std::string gone = "(" + std::to_string(vb1) + ", " + std::to_string(vb2) + ")";
    // Each query counts the rows that still refer to b, its two visits or its segment, so every
    // answer must be 0. The query is printed on failure to show which table was left over.
    for (const std::string &orphans :
        std::vector<std::string> { "SELECT count(*) FROM visits WHERE url = " + std::to_string(b) + " OR id IN " + gone,
            "SELECT count(*) FROM visit_source WHERE id IN " + gone,
            "SELECT count(*) FROM context_annotations WHERE visit_id IN " + gone,
            "SELECT count(*) FROM content_annotations WHERE visit_id IN " + gone,
            "SELECT count(*) FROM clusters_and_visits WHERE visit_id IN " + gone,
            "SELECT count(*) FROM cluster_visit_duplicates WHERE duplicate_visit_id IN " + gone,
            "SELECT count(*) FROM visited_links WHERE link_url_id = " + std::to_string(b),
            "SELECT count(*) FROM segments WHERE url_id = " + std::to_string(b),
            "SELECT count(*) FROM segment_usage WHERE segment_id = 7",
            "SELECT count(*) FROM keyword_search_terms WHERE url_id = " + std::to_string(b),
            "SELECT count(*) FROM visits WHERE from_visit IN " + gone })
        EXPECT_EQ(queryRows(path, orphans), std::vector<std::string> { "0" }) << orphans;
    // The one row left is c's, which shows the cleanup did not empty the table; the same goes for
    // the clusters below.
    EXPECT_EQ(queryRows(path, "SELECT count(*) FROM visited_links"), std::vector<std::string> { "1" });
    EXPECT_EQ(queryRows(path, "SELECT count(*) FROM clusters_and_visits"), std::vector<std::string> { "1" });
}

} // namespace

namespace {

// Changes the database over a connection of its own, like another program. It opens without the
// create flag, so a wrong path fails instead of making an empty file, and it closes before the
// next deletion.
void runSql(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// What one deletion learned about the database must not be trusted by the next once the file has
// changed in between. With the old knowledge that no visit is an opener, c would keep naming b's
// deleted visit.
TEST(ChromiumHistoryDeletionTest, OpenerNamedAfterAnEarlierDeletionIsStillPatched)
{
    TempHome home;
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    std::int64_t vb = 0, vc = 0;
    {
        writer::HistoryWriter history(profile.historyPath());
        history.addVisit({ history.addUrl({ kSite + "/a", "", 1, 0, 10 }), 10 });
        vb = history.addVisit({ history.addUrl({ kSite + "/b", "", 1, 0, 20 }), 20 });
        // Written without an opener, so the link from c to b exists only after the update further
        // down.
        vc = history.addVisit({ history.addUrl({ kSite + "/c", "", 1, 0, 30 }), 30 });
        ASSERT_TRUE(history.finish());
    }
    // The first deletion learns which visits are openers: none yet.
    ASSERT_TRUE(deleteEntry("Visited: " + kSite + "/a"));
    // The browser runs in between and records that b's visit opened c's.
    runSql(profile.historyPath(),
        "UPDATE visits SET opener_visit = " + std::to_string(vb) + " WHERE id = " + std::to_string(vc));
    ASSERT_TRUE(deleteEntry("Visited: " + kSite + "/b"));
    EXPECT_EQ(queryRows(profile.historyPath(), "SELECT opener_visit FROM visits WHERE id = " + std::to_string(vc)),
        std::vector<std::string> { "0" });
}

} // namespace

namespace {

// One cookie as Chromium keeps it in one profile over https: unpartitioned,
// and partitioned (CHIPS) under two top-level sites, as it writes them for a
// frame of another site.
const std::vector<std::string> kPartitions = { "", "https://example.com", "https://example.org" };

// Lists the partitions of the copies that are left, in the order they were inserted, which is that
// of kPartitions.
std::vector<std::string> partitionsLeft(const std::string &db)
{
    return queryRows(db, "SELECT top_frame_site_key FROM cookies WHERE name = 'jsck' ORDER BY rowid");
}

TEST(ChromiumCookieCopiesTest, AListedRowDeletesItsOwnCopyOfACookieAlone)
{
    TempHome home;
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    {
        writer::CookiesWriter cookies(profile.cookiesPath());
        for (const std::string &site : kPartitions) {
            // The three rows differ only in their partition; name, host, path and port are equal,
            // so the address cannot tell them apart.
            writer::CookieRow row { "127.0.0.1", "jsck", "/", "", "v10", site, 1, 0, 1, 1, 443 };
            row.secure = true;
            ASSERT_TRUE(cookies.add(row));
        }
        // A cookie of another name as a control, which has to outlive every deletion here.
        cookies.add({ "127.0.0.1", "other", "/", "", "v10", "", 1, 0, 1, 1, 443 });
        ASSERT_TRUE(cookies.finish());
    }
    const std::string url = "Cookie:jsck@127.0.0.1/";
    std::vector<ListedEntry> listed = listUrlCache();
    // Keeps the rows with the shared address; there must be one for each copy, told apart by their
    // key.
    std::erase_if(listed, [&](const ListedEntry &entry) { return entry.url != url; });
    ASSERT_EQ(listed.size(), kPartitions.size());
    EXPECT_EQ(listed[0].key,
        "host_key=127.0.0.1&top_frame_site_key=&has_cross_site_ancestor=1&source_scheme=2&source_port=443");
    // The values in the key are percent-encoded, so that the ":" and "/" of the site, or an "&" or
    // "=", cannot be mistaken for its structure.
    EXPECT_EQ(listed[1].key,
        "host_key=127.0.0.1&top_frame_site_key=https%3A%2F%2Fexample.com&has_cross_site_ancestor=1&source_scheme=2&"
        "source_port=443");

    const auto deleteListed = [&](const ListedEntry &entry) {
        return plat::DeleteListedUrlCacheEntry(url.c_str(), entry.localFileName.c_str(), entry.key.c_str());
    };
    EXPECT_EQ(deleteListed(listed[1]), quillet::urlcache::DeleteOutcome::Deleted);
    EXPECT_EQ(partitionsLeft(profile.cookiesPath()), (std::vector<std::string> { "", "https://example.org" }));
    // The key still names the copy that is gone. Falling back to the address alone would delete
    // one of the two others, so the answer has to be NotFound.
    EXPECT_EQ(deleteListed(listed[1]), quillet::urlcache::DeleteOutcome::NotFound);
    EXPECT_EQ(deleteListed(listed[0]), quillet::urlcache::DeleteOutcome::Deleted);
    EXPECT_EQ(partitionsLeft(profile.cookiesPath()), std::vector<std::string> { "https://example.org" });

    // The address alone still names every copy, in every partition.
    ASSERT_TRUE(deleteEntry(url));
    EXPECT_TRUE(partitionsLeft(profile.cookiesPath()).empty());
    EXPECT_EQ(queryRows(profile.cookiesPath(), "SELECT name FROM cookies"), std::vector<std::string> { "other" });
}

TEST(ChromiumCookieCopiesTest, AnOlderSchemaKeysItsRowsByTheirHostBesideTheAddress)
{
    // Version 12: no partitions, no source; the host alone is keyed beside the address.
    TempHome home;
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    {
        // The table is created by hand because this schema lacks the columns for the partition,
        // the source scheme and the source port.
        writer::SqliteFileWriter db(profile.cookiesPath(),
            "CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, name TEXT NOT NULL,"
            " value TEXT NOT NULL, path TEXT NOT NULL, expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL,"
            " is_httponly INTEGER NOT NULL, last_access_utc INTEGER NOT NULL, has_expires INTEGER NOT NULL DEFAULT 1,"
            " persistent INTEGER NOT NULL DEFAULT 1, priority INTEGER NOT NULL DEFAULT 1,"
            " encrypted_value BLOB DEFAULT '', firstpartyonly INTEGER NOT NULL DEFAULT 0);"
            "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, name, path);");
        ASSERT_TRUE(db.execute("INSERT INTO cookies (creation_utc, host_key, name, value, path, expires_utc,"
                               " is_secure, is_httponly, last_access_utc) VALUES"
                               " (1, '127.0.0.1', 'jsck', 'v', '/', 0, 0, 0, 1),"
                               " (2, '127.0.0.1', 'other', 'v', '/', 0, 0, 0, 1)"));
        ASSERT_TRUE(db.finish());
    }
    const std::vector<ListedEntry> listed = listUrlCache();
    ASSERT_EQ(listed.size(), 2u);
    // The key is made only of columns the table has, so of the parts seen in the newer schema just
    // the host is left.
    EXPECT_EQ(listed[0].key, "host_key=127.0.0.1");
    EXPECT_EQ(
        plat::DeleteListedUrlCacheEntry(listed[0].url.c_str(), listed[0].localFileName.c_str(), listed[0].key.c_str()),
        quillet::urlcache::DeleteOutcome::Deleted);
    // The second cookie shares the host, so the key alone would fit it too; the name in the
    // address is what spares it.
    EXPECT_EQ(queryRows(profile.cookiesPath(), "SELECT name FROM cookies"), std::vector<std::string> { "other" });
}

} // namespace
