// Listing a Chromium profile through the URL cache API, as the control does,
// from a temporary home holding real-format files, damaged ones among them.

#include <api_walk.h>
#include <chromium_fixture.h>
#include <real_chromium_files.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <urlcache/chromium/cache_key.h>
#include <urlcache/kit/process_liveness.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace quillet::test_support;
using quillet::urlcache::chromium::entryFileName;
using quillet::urlcache::chromium::entryHashOfKey;
namespace writer = quillet::writer;

namespace {

// Chromium counts microseconds since 1601, while the listing reports 100-nanosecond ticks from the
// same epoch, so only the scale changes: 13441779703007220 becomes 134417797030072200. The input
// must not be negative, because the cast comes before the multiplication.
constexpr std::uint64_t fileTime1601(std::int64_t micros)
{
    return static_cast<std::uint64_t>(micros) * 10;
}

constexpr std::int64_t kSecond = 1000000;
const std::string kSite = "http://127.0.0.1:8080";

// The same site stands twice before the address, and the address follows the last blank. The entry
// hash is taken over this whole text, so the index record for a file must be made from the same
// function as the file itself.
std::string keyFor(const std::string &url)
{
    return "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url;
}

// Each test gets a fresh home filled by SetUp and then calls listUrlCache(), which takes no path.
// The expected values in the tests are sums over the times and sizes written here, so changing a
// record means changing the matching expectations.
class ChromiumListingTest : public testing::Test {
protected:
    void SetUp() override
    {
        profile = std::make_unique<ChromiumProfileFixture>(home.path() + "/.config", home.path() + "/.cache");
        const std::string cache = profile->cacheDir();

        // The Date header equals kFixtureTime1601, and Last-Modified lies three days and three
        // seconds before it.
        imagePath = profile->addCacheEntry({ keyFor(kSite + "/a.png"), std::string(209, 'i'),
            { "HTTP/1.1 200 OK", "Date: Tue, 15 Dec 2026 03:41:43 GMT", "Cache-Control: max-age=3600",
                "Last-Modified: Sat, 12 Dec 2026 03:41:40 GMT" },
            kFixtureTime1601, {} });
        // The header names are in lower and upper case on purpose, so finding them has to ignore
        // case. The response arrives five seconds after its Date, which keeps the two apart in the
        // expected expiry.
        scriptPath = profile->addCacheEntry({ keyFor(kSite + "/app.js"), "window.x = 1;",
            { "HTTP/1.1 200 OK", "date: Tue, 15 Dec 2026 03:41:43 GMT", "EXPIRES: Tue, 15 Dec 2026 05:41:43 GMT" },
            kFixtureTime1601 + 5 * kSecond, {} });
        // The body is empty and the content sits in two ranges of 65536 and 100 bytes, far less
        // than the 1048576 that Content-Range announces.
        profile->addCacheEntry({ keyFor(kSite + "/big.bin"), "",
            { "HTTP/1.1 206 Partial Content", "Content-Range: bytes 0-65535/1048576", "ETag: \"big-1\"" },
            kFixtureTime1601, { { 0, std::string(65536, 'a') }, { 65536, std::string(100, 'b') } } });
        // Larger than one read-ahead: the file is read from both ends.
        profile->addCacheEntry(
            { keyFor(kSite + "/large.js"), std::string(20000, 'j'), { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} });
        // The entry Chromium itself wrote, under its own name.
        writer::writeFile(cache + "/a01bb67c504f4a30_0",
            std::string(std::begin(quillet::fixtures::kRealImageEntry), std::end(quillet::fixtures::kRealImageEntry)));
        // Only the image gets a record. Its size of 512 differs from the 209-byte body, so a
        // listing that took sizes from the index would fail the size check.
        profile->writeIndex({ { entryHashOfKey(keyFor(kSite + "/a.png")), kFixtureTime1601 + 60 * kSecond, 512 } });
        // Not in the index: the script's last use comes from the file's access time.
        const timeval times[2] = { { kFixtureUnixSeconds + 120, 0 }, { kFixtureUnixSeconds + 30, 0 } };
        ::utimes(scriptPath.c_str(), times);

        writeDamagedCacheFiles(cache);

        writer::CookiesWriter cookies(profile->cookiesPath());
        // The plain value is empty and the encrypted one has 51 bytes. The four times are
        // creation, expiry, last access and last update, all different, so that a mix-up of two
        // columns shows.
        cookies.add({ "127.0.0.1", "persist", "/", "", std::string(51, 'e'), "", kFixtureTime1601,
            kFixtureTime1601 + 86400 * kSecond, kFixtureTime1601 + 7 * kSecond, kFixtureTime1601 + 3 });
        // Zero as expiry makes this a session cookie, and zero as last update makes the listing
        // fall back to the creation time.
        cookies.add({ ".example.test", "session", "/shop", "plain", "", "", kFixtureTime1601 + kSecond, 0,
            kFixtureTime1601 + 2 * kSecond, 0 });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-written profile.
        ASSERT_TRUE(cookies.finish());

        writer::HistoryWriter history(profile->historyPath());
        const auto homeId = history.addUrl({ kSite + "/", "home", 1, 1, kFixtureTime1601 });
        history.addVisit({ homeId, kFixtureTime1601 });
        history.addUrl({ kSite + "/page2", "two", 1, 0, kFixtureTime1601 + kSecond });
        ASSERT_TRUE(history.finish());
    }

    // Files a listing must step around without stopping, hanging or crashing.
    static void writeDamagedCacheFiles(const std::string &cache)
    {
        // The broken variants below start from this one valid entry, so each differs from a
        // readable file in a single respect and would show up under the same address.
        const std::string good = writer::simpleEntryFile(keyFor("http://bad.test/x"), "body",
            writer::responseInfoPickle(1, 2, writer::storedHeaders({ "HTTP/1.1 200 OK" })));
        // Losing ten bytes cuts into the 24-byte end record that closes the file.
        std::string truncated = good.substr(0, good.size() - 10);
        std::string wrongMagic = good;
        wrongMagic[3] ^= 0x55;
        std::string hugeKey = good;
        // Bytes 12 to 15 hold the key length, which now reads 0xffffffff, far beyond the end of
        // the file.
        hugeKey[12] = hugeKey[13] = hugeKey[14] = hugeKey[15] = '\xff';
        std::string badStream0 = good;
        // Counting from the end, this steps over the end record (24 bytes) and the key digest (32)
        // and lands on the fifth byte from the end of stream 0, whose checksum then no longer
        // matches.
        badStream0[good.size() - 24 - 32 - 5] ^= 1;
        writer::writeFile(cache + "/1000000000000001_0", truncated);
        writer::writeFile(cache + "/1000000000000002_0", wrongMagic);
        writer::writeFile(cache + "/1000000000000003_0", hugeKey);
        writer::writeFile(cache + "/1000000000000004_0", badStream0);
        writer::writeFile(cache + "/1000000000000005_0", "");
        // This sparse file is well formed, but its key "k" is no address; the count of five in the
        // damage test holds only if it is left out.
        writer::writeFile(cache + "/1000000000000006_s", writer::simpleSparseFile("k", { { 0, "x" } }));
        ::mkfifo((cache + "/1000000000000007_0").c_str(), 0600);
        // A whole entry beside the cache folder, reached from inside only by the symbolic link
        // made next. If its address were listed, the link would have been followed.
        writer::writeFile(cache + "/../outside_0", good);
        ::symlink((cache + "/../outside_0").c_str(), (cache + "/1000000000000008_0").c_str());
        ::mkdir((cache + "/1000000000000009_0").c_str(), 0700);
        // The content is intact, so only the name with its todelete_ prefix can keep this file out
        // of the listing.
        writer::writeFile(cache + "/todelete_1000000000000010_0_1", good);
    }

    // Declared before the profile, so it is destroyed after it: members go in reverse order.
    TempHome home;
    std::unique_ptr<ChromiumProfileFixture> profile;
    std::string imagePath, scriptPath;
};

TEST_F(ChromiumListingTest, CacheEntriesCarryAddressFileSizeTypeAndTimes)
{
    const auto entries = listUrlCache();

    const ListedEntry *image = findListed(entries, kSite + "/a.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->localFileName, imagePath);
    EXPECT_EQ(image->type, 0x1u);
    EXPECT_EQ(image->size, 209u);
    // The lifetime of 3600 seconds from max-age is added to the time the response arrived.
    EXPECT_EQ(image->expires, fileTime1601(kFixtureTime1601 + 3600 * kSecond));
    EXPECT_EQ(image->lastModified, fileTime1601(kFixtureTime1601 - (3 * 86400 + 3) * kSecond));
    EXPECT_EQ(image->lastAccess, fileTime1601(kFixtureTime1601 + 60 * kSecond)) << "from the index";
    EXPECT_EQ(image->lastSync, fileTime1601(kFixtureTime1601));

    const ListedEntry *script = findListed(entries, kSite + "/app.js");
    ASSERT_NE(script, nullptr);
    // The headers lie 7200 seconds apart and the arrival adds 5, giving 7205; taking the Expires
    // header as an absolute time would give 7200 and fail.
    EXPECT_EQ(script->expires, fileTime1601(kFixtureTime1601 + 5 * kSecond + 7200 * kSecond))
        << "Expires counts from Date, added to when the response arrived";
    EXPECT_EQ(script->lastModified, 0u);
    // SetUp set the access time to +120 seconds and the modification time to +30, so this also
    // shows which of the two is used.
    EXPECT_EQ(script->lastAccess, fileTime1601(kFixtureTime1601 + 120 * kSecond)) << "file access time";
    EXPECT_EQ(script->lastSync, fileTime1601(kFixtureTime1601 + 5 * kSecond));

    const ListedEntry *sparse = findListed(entries, kSite + "/big.bin");
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->type, 0x10001u);
    // 65536 + 100, the bytes actually stored, not the full length of the resource.
    EXPECT_EQ(sparse->size, 65636u);
    EXPECT_EQ(sparse->expires, 0u);

    const ListedEntry *large = findListed(entries, kSite + "/large.js");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->size, 20000u);

    const ListedEntry *real = findListed(entries, "http://127.0.0.1:41079/img/a.png");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->size, 209u);
    // The real response time has a fraction of a second, which must survive the conversion.
    EXPECT_EQ(real->lastSync, fileTime1601(13441779703007220));
    EXPECT_EQ(real->expires, fileTime1601(13441779703007220 + 3600 * kSecond));
}

TEST_F(ChromiumListingTest, DamagedFilesAreLeftOutAndTheRestIsListed)
{
    const auto entries = listUrlCache();
    EXPECT_EQ(findListed(entries, "http://bad.test/x"), nullptr);
    // Cookies carry 0x100000 in their type and history addresses 0x200000; an entry with neither
    // bit is a cached address.
    std::size_t cacheEntries = 0;
    for (const ListedEntry &entry : entries)
        cacheEntries += (entry.type & 0x300000u) == 0 ? 1 : 0;
    // The image, the script, the sparse file, the large script and the real entry. The count also
    // catches a damaged file listed under some other address, which the lookup above would miss.
    EXPECT_EQ(cacheEntries, 5u);
    EXPECT_NE(findListed(entries, "Cookie:persist@127.0.0.1/"), nullptr);
    EXPECT_NE(findListed(entries, "Visited: " + kSite + "/page2"), nullptr);
}

TEST_F(ChromiumListingTest, CookiesCarryTheirTimesAndStoredValueSize)
{
    const auto entries = listUrlCache();
    const ListedEntry *persist = findListed(entries, "Cookie:persist@127.0.0.1/");
    ASSERT_NE(persist, nullptr);
    EXPECT_EQ(persist->localFileName, profile->cookiesPath());
    EXPECT_EQ(persist->type, 0x100001u);
    EXPECT_EQ(persist->size, 51u) << "the encrypted value as stored";
    EXPECT_EQ(persist->expires, fileTime1601(kFixtureTime1601 + 86400 * kSecond));
    // Three microseconds are 30 ticks, so rounding to whole seconds would fail here.
    EXPECT_EQ(persist->lastModified, fileTime1601(kFixtureTime1601 + 3));
    EXPECT_EQ(persist->lastAccess, fileTime1601(kFixtureTime1601 + 7 * kSecond));
    EXPECT_EQ(persist->lastSync, fileTime1601(kFixtureTime1601));

    const ListedEntry *session = findListed(entries, "Cookie:session@.example.test/shop");
    ASSERT_NE(session, nullptr);
    // The length of "plain": a value stored unencrypted is measured by its own text.
    EXPECT_EQ(session->size, 5u);
    EXPECT_EQ(session->expires, 0u) << "session cookie";
    EXPECT_EQ(session->lastModified, fileTime1601(kFixtureTime1601 + kSecond)) << "creation when never updated";
}

TEST_F(ChromiumListingTest, HistoryUrlsCarryTheirLastVisit)
{
    const auto entries = listUrlCache();
    const ListedEntry *page = findListed(entries, "Visited: " + kSite + "/page2");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->localFileName, profile->historyPath());
    EXPECT_EQ(page->type, 0x200001u);
    EXPECT_EQ(page->size, 0u);
    EXPECT_EQ(page->expires, 0u);
    // SetUp adds no visit for this address, so both times must come from the time given with the
    // address itself.
    EXPECT_EQ(page->lastModified, fileTime1601(kFixtureTime1601 + kSecond));
    EXPECT_EQ(page->lastAccess, fileTime1601(kFixtureTime1601 + kSecond));
    EXPECT_EQ(page->lastSync, 0u);
    EXPECT_NE(findListed(entries, "Visited: " + kSite + "/"), nullptr);
}

TEST_F(ChromiumListingTest, ListingChangesNoByteOfTheProfile)
{
    // As while the browser runs: a hot journal beside the history and a live lock.
    writer::writeFile(profile->historyPath() + "-journal", std::string(512, '\0'));
    // The lock names this host and the test's own process, which is certain to be alive during the
    // listing.
    profile->writeLock(quillet::urlcache::localHostName(), ::getpid());
    // Taken after the journal and the lock are in place, so that changing or removing either of
    // them would also alter the digest.
    const auto before = treeDigest(home.path());
    const auto entries = listUrlCache();
    // The fixture holds five cached addresses, two cookies and two history addresses. Without this
    // bound, a listing that read nothing would pass the digest comparison too.
    EXPECT_GE(entries.size(), 8u);
    EXPECT_EQ(treeDigest(home.path()), before);
}

TEST_F(ChromiumListingTest, UnreadableDatabasesAreListedAround)
{
    // Text of 4096 equal letters has no SQLite header, so the file cannot be opened as a database,
    // while the cache files must still be listed.
    writer::writeFile(profile->cookiesPath(), std::string(4096, 'x'));
    ::chmod(profile->historyPath().c_str(), 0);
    const auto entries = listUrlCache();
    EXPECT_NE(findListed(entries, kSite + "/a.png"), nullptr);
    EXPECT_EQ(findListed(entries, "Cookie:persist@127.0.0.1/"), nullptr);
    if (::geteuid() != 0) { // root reads whatever the mode says
        EXPECT_EQ(findListed(entries, "Visited: " + kSite + "/page2"), nullptr);
    }
}

} // namespace
