// Headless Chromium browses a small site on 127.0.0.1 with a fresh profile in
// a temporary home; the store must then list what the browser kept, delete
// one cached response so that the browser fetches it again (and only it), and
// list the profile while the browser runs without changing a byte of it. A
// cookie the browser keeps twice, partitioned and not, loses only the copy
// deleted.

#include "partitioned_cookie.h"
#include "served_content.h"
#include <api_walk.h>
#include <child_process.h>
#include <chromium_fixture.h>
#include <file_times.h>
#include <site_log.h>
#include <site_process.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <last_error.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/chromium/cache_key.h>
#include <urlcache/chromium/simple_index.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

using namespace quillet::test_support;
using namespace std::chrono_literals;

namespace {

constexpr const char *kChromium = "/usr/bin/chromium";

class ChromiumBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (::access(kChromium, X_OK) != 0)
            GTEST_SKIP() << kChromium << " is not installed (tools/install-deps.sh installs it)";
        work = home.path() + "/work";
        makeFolders(work);
        site = std::make_unique<SiteProcess>(work, 170);
        siteLog = site->logPath();
        site_ = site->origin();
        userDataDir = home.path() + "/.config/chromium";
    }

    // Starts the browser on the site's page `path`; it stays running until stopped.
    std::unique_ptr<ChildProcess> startBrowser(const std::string &path) { return startBrowserAt(site_ + path); }
    std::unique_ptr<ChildProcess> startBrowserAt(const std::string &url)
    {
        return std::make_unique<ChildProcess>(
            std::vector<std::string> { kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                // Headless mode uses a throw-away profile unless told where the user's is.
                "--user-data-dir=" + userDataDir, url },
            std::map<std::string, std::string> {
                { "HOME", home.path() }, { "XDG_CONFIG_HOME", "" }, { "XDG_CACHE_HOME", "" } },
            work + "/chromium.out");
    }

    // Waits for the page's closing beacon counted from log line `from`.
    bool waitForDone(std::size_t from)
    {
        return waitUntil([&] { return requestsFor(logLines(siteLog), from, "/done") > 0; }, 45s);
    }

    // SIGINT lets the browser write cookies and history out as on a normal quit.
    void stopBrowser(ChildProcess &browser)
    {
        browser.signalGroup(SIGCONT);
        ::kill(browser.pid(), SIGINT);
        ASSERT_TRUE(browser.waitFor(30s)) << "browser did not stop";
    }

    TempHome home;
    std::string work, siteLog, site_, userDataDir;
    std::unique_ptr<SiteProcess> site;
};

TEST_F(ChromiumBrowserTest, ListsDeletesAndTheBrowserFetchesOnlyTheDeletedEntryAgain)
{
    const std::uint64_t started = fileTimeNow() - kFileTimeSecond;
    auto browser = startBrowser("/");
    ASSERT_TRUE(waitForDone(0)) << "first visit did not finish; see " << work;
    // The browser commits history about ten seconds after a visit; read it
    // while the browser runs until it is there.
    EXPECT_TRUE(waitUntil([&] { return findListed(listUrlCache(), "Visited: " + site_ + "/page2") != nullptr; }, 30s))
        << "history readable despite the browser's exclusive lock";

    {
        // Paused, the running browser writes nothing: any change would be ours.
        browser->signalGroup(SIGSTOP);
        const auto before = treeDigest(home.path() + "/.config");
        const auto beforeCache = treeDigest(home.path() + "/.cache");
        const auto whileRunning = listUrlCache();
        EXPECT_NE(findListed(whileRunning, site_ + "/img/a.png"), nullptr) << "cache readable while running";
        EXPECT_NE(findListed(whileRunning, "Visited: " + site_ + "/"), nullptr);
        EXPECT_FALSE(plat::DeleteUrlCacheEntry((site_ + "/img/a.png").c_str()));
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
        EXPECT_EQ(treeDigest(home.path() + "/.config"), before);
        EXPECT_EQ(treeDigest(home.path() + "/.cache"), beforeCache);
        browser->signalGroup(SIGCONT);
    }
    stopBrowser(*browser);
    const std::uint64_t stopped = fileTimeNow() + kFileTimeSecond;

    const auto entries = listUrlCache();
    const auto plausible = [&](std::uint64_t time) { return time >= started && time <= stopped; };
    struct Cached {
        const char *path;
        std::uint64_t size;
        std::uint64_t freshSeconds; // 0: no expiry given
    };
    const Cached cached[] = {
        { "/img/a.png", 209, 3600 },
        { "/img/b.png", 210, 7200 },
        { "/img/c.png", 211, 600 },
        { "/js/app.js", 100, 7200 },
        { "/page2", 0, 0 },
        { "/", 0, 0 },
    };
    for (const Cached &c : cached) {
        const ListedEntry *entry = findListed(entries, site_ + c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->type, plat::NORMAL_CACHE_ENTRY) << c.path;
        if (c.size != 0) {
            EXPECT_EQ(entry->size, c.size) << c.path;
        }
        EXPECT_TRUE(plausible(entry->lastSync)) << c.path;
        EXPECT_TRUE(plausible(entry->lastAccess)) << c.path;
        EXPECT_EQ(entry->localFileName.rfind(home.path() + "/.cache/chromium/Default/Cache/Cache_Data/", 0), 0u);
        if (c.freshSeconds != 0) {
            const std::int64_t fresh = static_cast<std::int64_t>(entry->expires - entry->lastSync);
            EXPECT_NEAR(static_cast<double>(fresh), static_cast<double>(c.freshSeconds * kFileTimeSecond),
                2.0 * kFileTimeSecond)
                << c.path;
        }
    }
    const ListedEntry *image = findListed(entries, site_ + "/img/a.png");
    EXPECT_NE(image->lastModified, 0u) << "Last-Modified header";
    EXPECT_LT(image->lastModified, started);
    const ListedEntry *framed
        = findListed(entries, "http://localhost:" + site_.substr(site_.rfind(':') + 1) + "/img/framed.png");
    EXPECT_NE(framed, nullptr) << "entry of a cross-site frame, its partition prefix removed";
    const ListedEntry *big = findListed(entries, site_ + "/media/big.bin");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->type, plat::NORMAL_CACHE_ENTRY | plat::SPARSE_CACHE_ENTRY);
    EXPECT_EQ(big->size, 1u << 20);

    const std::string cookieFile = home.path() + "/.config/chromium/Default/Cookies";
    for (const char *cookie : { "Cookie:session@127.0.0.1/", "Cookie:persist@127.0.0.1/", "Cookie:fromjs@127.0.0.1/",
             "Cookie:second@127.0.0.1/page2" }) {
        const ListedEntry *entry = findListed(entries, cookie);
        ASSERT_NE(entry, nullptr) << cookie;
        EXPECT_EQ(entry->type, plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY);
        EXPECT_EQ(entry->localFileName, cookieFile);
        EXPECT_TRUE(plausible(entry->lastSync)) << cookie;
        EXPECT_GT(entry->size, 0u) << cookie;
    }
    EXPECT_EQ(findListed(entries, "Cookie:session@127.0.0.1/")->expires, 0u);
    const ListedEntry *persist = findListed(entries, "Cookie:persist@127.0.0.1/");
    EXPECT_NEAR(
        static_cast<double>(persist->expires - persist->lastSync), 86400.0 * kFileTimeSecond, 2.0 * kFileTimeSecond);

    for (const char *page : { "/", "/page2" }) {
        const ListedEntry *entry = findListed(entries, std::string("Visited: ") + site_ + page);
        ASSERT_NE(entry, nullptr) << page;
        EXPECT_EQ(entry->type, plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY);
        EXPECT_TRUE(plausible(entry->lastAccess)) << page;
    }

    // Delete one cached image, then browse a page that uses it and its neighbours.
    const std::string deletedFile = findListed(entries, site_ + "/img/c.png")->localFileName;
    ASSERT_TRUE(plat::DeleteUrlCacheEntry((site_ + "/img/c.png").c_str()));
    EXPECT_NE(::access(deletedFile.c_str(), F_OK), 0);
    EXPECT_EQ(findListed(listUrlCache(), site_ + "/img/c.png"), nullptr);
    {
        // The index the browser wrote at shutdown was brought in step before
        // that listing, so the browser trusts it at its next start instead of
        // rescanning.
        const std::string cacheDir = deletedFile.substr(0, deletedFile.rfind('/'));
        const std::string bytes = readFile(cacheDir + "/index-dir/the-real-index");
        const auto index = quillet::urlcache::chromium::parseSimpleIndex(
            std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
        ASSERT_TRUE(index.has_value());
        std::uint64_t hash = 0;
        char suffix = 0;
        ASSERT_TRUE(quillet::urlcache::chromium::parseEntryFileName(
            deletedFile.substr(deletedFile.rfind('/') + 1), hash, suffix));
        EXPECT_EQ(index->find(hash), nullptr);
        struct stat st { };
        ASSERT_EQ(::stat(cacheDir.c_str(), &st), 0);
        EXPECT_EQ(index->cacheLastModified,
            (std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec) / 1000 + 11644473600000000);
    }

    const std::size_t mark = logLines(siteLog).size();
    browser = startBrowser("/again");
    ASSERT_TRUE(waitForDone(mark)) << "second visit did not finish; see " << work;
    stopBrowser(*browser);
    const auto log = logLines(siteLog);
    EXPECT_EQ(requestsFor(log, mark, "/again"), 1);
    EXPECT_EQ(requestsFor(log, mark, "/img/c.png"), 1) << "the deleted entry comes from the network again";
    for (const char *kept : { "/img/a.png", "/img/b.png", "/js/app.js" })
        EXPECT_EQ(requestsFor(log, mark, kept), 0) << kept << " should still come from the cache";
    EXPECT_NE(findListed(listUrlCache(), site_ + "/img/c.png"), nullptr) << "cached again";
}

// A cookie set with the Partitioned attribute by a localhost frame of a
// 127.0.0.1 page is kept beside the same cookie set at top level; the
// partitioned row alone is deleted, and Chromium, run again, still sends the
// other and no longer has the partitioned one.
TEST_F(ChromiumBrowserTest, APartitionedCookieIsDeletedAloneAndChromiumNoLongerHasIt)
{
    const std::string localhost = site->origin("localhost");
    auto browser = startBrowserAt(localhost + "/chips/start");
    ASSERT_TRUE(waitForDone(0)) << "visit did not finish; see " << work;
    stopBrowser(*browser);
    expectChipsSet(logLines(siteLog), 0);

    const ChipsStore store { home.path() + "/.config/chromium/Default/Cookies", "top_frame_site_key",
        "http://127.0.0.1",
        "SELECT top_frame_site_key FROM cookies WHERE host_key = 'localhost' AND name = 'chips' ORDER BY 1" };
    expectPartitionedChipsDeletedAlone(home.path(), store);

    const std::size_t mark = logLines(siteLog).size();
    browser = startBrowserAt(localhost + "/chips/look");
    ASSERT_TRUE(waitForDone(mark)) << "second visit did not finish; see " << work;
    stopBrowser(*browser);
    expectOnlyUnpartitionedChipsLeft(logLines(siteLog), mark, store);
}

// The page, image, script and gzip-coded style sheet Chromium stored come
// out of --extract as the site served them.
TEST_F(ChromiumBrowserTest, StoredBodiesAreExtractedAsServed)
{
    auto browser = startBrowser("/content/page.html");
    ASSERT_TRUE(waitForDone(0)) << "visit did not finish; see " << work;
    // The simple cache writes an entry's files as the entry closes; a quit
    // closes every one.
    stopBrowser(*browser);
    expectServedContentExtracted(home.path(), *site);
}

// The files our writer makes (test fixtures, the profile generator) are ones
// the browser itself accepts: it serves them instead of asking the site.
TEST_F(ChromiumBrowserTest, WrittenEntriesAreServedByTheBrowser)
{
    ChromiumProfileFixture profile(home.path() + "/.config", home.path() + "/.cache");
    const std::int64_t now = std::time(nullptr);
    char date[64];
    std::tm utc {};
    const std::time_t nowT = now;
    gmtime_r(&nowT, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    for (const char *path : { "/img/a.png", "/img/b.png", "/img/c.png", "/js/app.js" }) {
        const std::string body = std::string(path).ends_with(".js") ? "window.appLoaded = true;\n" : "\x89PNG\r\n";
        profile.addCacheEntry({ "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + site_ + path, body,
            { "HTTP/1.1 200 OK", std::string("Date: ") + date, "Content-Length: " + std::to_string(body.size()),
                "Cache-Control: max-age=3600" },
            quillet::writer::micros1601FromUnixSeconds(now), {} });
    }
    auto browser = startBrowser("/again");
    ASSERT_TRUE(waitForDone(0)) << "visit did not finish; see " << work;
    stopBrowser(*browser);
    const auto log = logLines(siteLog);
    EXPECT_EQ(requestsFor(log, 0, "/again"), 1);
    for (const char *path : { "/img/a.png", "/img/b.png", "/img/c.png", "/js/app.js" })
        EXPECT_EQ(requestsFor(log, 0, path), 0) << path << " should come from the written entry";
}

} // namespace
