// Debian's firefox-esr, headless, with a fresh profile in a temporary HOME,
// browses the loopback test site; the URL cache API then lists what Firefox
// stored, leaves a running Firefox's profile untouched, and deletes exactly
// one cache entry and one visited page, as Firefox itself then confirms; of a
// cookie Firefox keeps twice, partitioned and not, only the copy deleted goes.

#include "cache2_writer.h"
#include "partitioned_cookie.h"
#include "served_content.h"
#include <api_walk.h>
#include <file_times.h>
#include <firefox_process.h>
#include <site_process.h>
#include <sqlite_query.h>
#include <temp_home.h>
#include <temp_tree.h>
#include <tree_digest.h>

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace quillet::test_support;

namespace {

using namespace std::chrono_literals;

const QString kProfileName = QStringLiteral("quillet");

// Visits of one address, read from places.sqlite with plain SQLite once Firefox has quit.
std::int64_t visitsOf(const std::string &places, const std::string &url)
{
    return queryInt(places,
        "SELECT count(*) FROM moz_historyvisits v JOIN moz_places p ON p.id = v.place_id WHERE p.url = ?1", url);
}

void writeUserPrefs(const std::string &profileDir)
{
    QFile::remove(QString::fromStdString(profileDir + "/user.js"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_FIREFOX_PREFS), QString::fromStdString(profileDir + "/user.js")));
}

TEST(FirefoxBrowser, BrowseListDeleteAndBrowseAgain)
{
    if (firefoxExecutable().isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed (tools/install-deps.sh installs it)";

    TempTree home;
    SiteProcess site(home.root(), 200);
    const std::string profileDir = createFirefoxProfile(home.root(), kProfileName);
    writeUserPrefs(profileDir);
    const std::string profileName = profileDir.substr(profileDir.find_last_of('/') + 1);
    const std::string cacheDir = home.path(".cache/mozilla/firefox/" + profileName + "/cache2");
    const std::string origin = site.origin();
    const std::string partition = "O^partitionKey=%28http%2C127.0.0.1%29,:";
    const ScopedHome scoped(home.root());

    // Session one: "/" (cookies, images, script, a framed page from localhost,
    // range requests), then "/page2", which reports "/done" once loaded.
    {
        FirefoxProcess firefox(home.root(), kProfileName, origin + "/");
        ASSERT_TRUE(site.waitForRequests("/done", 1, 90s)) << "Firefox did not finish browsing";
        QThread::sleep(2);

        // While Firefox runs: the listing reads everything, including rows still
        // in the WAL, and changes no byte. Firefox may write on its own in the
        // meantime, so a pass that saw a change is repeated.
        const bool untouched = unchangedAcross({ profileDir, cacheDir }, [&] {
            const std::vector<ListedEntry> listed = listUrlCache();
            EXPECT_NE(findListed(listed, "Cookie:persist@127.0.0.1/"), nullptr);
            EXPECT_NE(findListed(listed, origin + "/img/a.png"), nullptr);
            EXPECT_NE(findListed(listed, "Visited: " + origin + "/page2"), nullptr);
            // Deleting while Firefox runs is refused and changes nothing either.
            const DeleteResult refused = deleteUrlCacheEntry(origin + "/img/a.png");
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.error, plat::ERROR_SHARING_VIOLATION);
        });
        EXPECT_TRUE(untouched) << "the profile changed during every listing";
        ASSERT_TRUE(firefox.stop());
    }

    const std::uint64_t now = fileTimeNow();
    const std::vector<ListedEntry> listed = listUrlCache();

    // Every file in Firefox's cache folder is one listed entry.
    std::set<std::string> files;
    for (const auto &[path, bytes] : treeDigest(cacheDir + "/entries"))
        files.insert(path);
    std::set<std::string> listedFiles;
    for (const ListedEntry &e : listed) {
        if (e.localFileName.starts_with(cacheDir + "/entries/"))
            listedFiles.insert(e.localFileName);
    }
    EXPECT_EQ(listedFiles, files);

    const std::set<std::string> cached = urlsOf(listed, 0x1);
    for (const std::string &url : site.cacheablePages())
        EXPECT_TRUE(cached.contains(url)) << url;
    EXPECT_FALSE(cached.contains(origin + "/done")) << "no-store response listed";

    const ListedEntry *a = findListed(listed, origin + "/img/a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->localFileName,
        cacheDir + "/entries/" + quillet::firefoxwriter::cache2FileName(partition + origin + "/img/a.png"));
    EXPECT_EQ(a->expires - a->lastSync, 3600 * kFileTimeSecond);
    // The site's Last-Modified is three days before it started.
    EXPECT_NEAR(double(a->lastModified), double(now - 3 * 86400 * kFileTimeSecond), 600.0 * kFileTimeSecond);
    EXPECT_NEAR(double(a->lastAccess), double(now), 600.0 * kFileTimeSecond);
    EXPECT_GT(a->size, 0u);
    const ListedEntry *b = findListed(listed, origin + "/img/b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->expires - b->lastSync, 7200 * kFileTimeSecond) << "max-age wins over Expires";
    const ListedEntry *script = findListed(listed, origin + "/js/app.js");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->size, 100u);
    EXPECT_NEAR(double(script->expires - script->lastSync), 7200.0 * kFileTimeSecond, 2.0 * kFileTimeSecond);

    // Cookies Firefox stored (it keeps session cookies in memory only).
    const std::set<std::string> cookies = urlsOf(listed, 0x100001);
    EXPECT_EQ(cookies,
        (std::set<std::string> {
            "Cookie:persist@127.0.0.1/", "Cookie:fromjs@127.0.0.1/", "Cookie:second@127.0.0.1/page2" }));
    const ListedEntry *persist = findListed(listed, "Cookie:persist@127.0.0.1/");
    ASSERT_NE(persist, nullptr);
    EXPECT_EQ(persist->localFileName, profileDir + "/cookies.sqlite");
    EXPECT_EQ(persist->size, 6u);
    EXPECT_NEAR(double(persist->expires), double(now + 86400 * kFileTimeSecond), 600.0 * kFileTimeSecond);

    const std::set<std::string> visited = urlsOf(listed, 0x200001);
    EXPECT_EQ(visited, (std::set<std::string> { "Visited: " + origin + "/", "Visited: " + origin + "/page2" }));
    EXPECT_EQ(findListed(listed, "Visited: " + origin + "/page2")->localFileName, profileDir + "/places.sqlite");

    // Delete one cache entry and one visited page.
    const std::string cFile
        = cacheDir + "/entries/" + quillet::firefoxwriter::cache2FileName(partition + origin + "/img/c.png");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(cFile)));
    const auto otherFiles = files.size() - 1;
    EXPECT_TRUE(deleteUrlCacheEntry(origin + "/img/c.png").ok);
    EXPECT_TRUE(deleteUrlCacheEntry("Visited: " + origin + "/page2").ok);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cFile)));
    EXPECT_EQ(treeDigest(cacheDir + "/entries").size(), otherFiles);
    EXPECT_EQ(visitsOf(profileDir + "/places.sqlite", origin + "/page2"), 0);
    EXPECT_EQ(visitsOf(profileDir + "/places.sqlite", origin + "/"), 1);

    // Session two: "/again" shows a.png, b.png, c.png and app.js. Only the
    // deleted c.png comes from the site again; the rest is still in the cache.
    const std::size_t before = site.requests().size();
    {
        FirefoxProcess firefox(home.root(), kProfileName, origin + "/again");
        ASSERT_TRUE(site.waitForRequests("/done", 2, 90s)) << "Firefox did not finish browsing again";
        QThread::sleep(1);
        ASSERT_TRUE(firefox.stop());
    }
    const auto requested = [&](const std::string &path) { return site.countRequestsSince(before, path) > 0; };
    EXPECT_TRUE(requested("/img/c.png"));
    EXPECT_FALSE(requested("/img/a.png"));
    EXPECT_FALSE(requested("/img/b.png"));
    EXPECT_FALSE(requested("/js/app.js"));

    // Firefox kept the edited history and did not bring the deleted page back.
    EXPECT_EQ(visitsOf(profileDir + "/places.sqlite", origin + "/page2"), 0);
    EXPECT_EQ(visitsOf(profileDir + "/places.sqlite", origin + "/again"), 1);
    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_EQ(findListed(after, "Visited: " + origin + "/page2"), nullptr);
    EXPECT_NE(findListed(after, "Visited: " + origin + "/again"), nullptr);
    EXPECT_NE(findListed(after, origin + "/img/c.png"), nullptr);
}

// Total Cookie Protection keeps the cookie a localhost frame of a 127.0.0.1
// page sets apart from the same cookie set at top level, under the origin
// attribute partitionKey; the partitioned row alone is deleted, and Firefox,
// run again, still sends the other and no longer has the partitioned one.
TEST(FirefoxBrowser, APartitionedCookieIsDeletedAloneAndFirefoxNoLongerHasIt)
{
    if (firefoxExecutable().isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed (tools/install-deps.sh installs it)";

    TempTree home;
    SiteProcess site(home.root(), 200);
    const std::string profileDir = createFirefoxProfile(home.root(), kProfileName);
    writeUserPrefs(profileDir);
    const ScopedHome scoped(home.root());
    const std::string localhost = site.origin("localhost");
    {
        FirefoxProcess firefox(home.root(), kProfileName, localhost + "/chips/start");
        ASSERT_TRUE(site.waitForRequests("/done", 1, 90s)) << "Firefox did not finish browsing";
        ASSERT_TRUE(firefox.stop());
    }
    expectChipsSet(site.requests(), 0);

    const ChipsStore store { profileDir + "/cookies.sqlite", "originAttributes", "^partitionKey=%28http%2C127.0.0.1%29",
        "SELECT originAttributes FROM moz_cookies WHERE host = 'localhost' AND name = 'chips' ORDER BY 1" };
    expectPartitionedChipsDeletedAlone(home.root(), store);

    const std::size_t mark = site.requests().size();
    {
        FirefoxProcess firefox(home.root(), kProfileName, localhost + "/chips/look");
        ASSERT_TRUE(site.waitForRequests("/done", 2, 90s)) << "Firefox did not finish browsing again";
        ASSERT_TRUE(firefox.stop());
    }
    expectOnlyUnpartitionedChipsLeft(site.requests(), mark, store);
}

// The page, image, script and gzip-coded style sheet Firefox stored come out
// of --extract as the site served them.
TEST(FirefoxBrowser, StoredBodiesAreExtractedAsServed)
{
    if (firefoxExecutable().isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed (tools/install-deps.sh installs it)";

    TempTree home;
    SiteProcess site(home.root(), 150);
    writeUserPrefs(createFirefoxProfile(home.root(), kProfileName));
    {
        FirefoxProcess firefox(home.root(), kProfileName, site.origin() + "/content/page.html");
        ASSERT_TRUE(site.waitForRequests("/done", 1, 90s)) << "Firefox did not finish browsing";
        // cache2 writes entries lazily, on its own thread; the shutdown writes
        // everything still open.
        ASSERT_TRUE(firefox.stop());
    }
    expectServedContentExtracted(home.root(), site);
}

} // namespace
