// A real WebKitGTK web view, run the way a WebKitGTK application runs with
// WebKit's default folders (~/.cache/<program>/WebKitCache, cookies in
// ~/.local/share/<program>/cookies.sqlite), browses the loopback test site
// under Xvfb. The URL cache API then lists what WebKit stored, leaves the
// running application's files untouched, and deletes exactly one cache entry,
// as WebKit itself then confirms by fetching only that one from the site.

#include "served_content.h"
#include <api_walk.h>
#include <child_process.h>
#include <file_times.h>
#include <site_process.h>
#include <sqlite_query.h>
#include <temp_home.h>
#include <temp_tree.h>
#include <tree_digest.h>

#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace quillet::test_support;

constexpr const char *kProgram = "quillet-webkit-view";
constexpr const char *kPython = "/usr/bin/python3";
constexpr const char *kXvfbRun = "/usr/bin/xvfb-run";
constexpr const char *kEpiphany = "/usr/bin/epiphany";
constexpr const char *kDbusRunSession = "/usr/bin/dbus-run-session";

// Whether the system Python can drive WebKitGTK here.
bool webKitAvailable()
{
    if (::access(kXvfbRun, X_OK) != 0 || ::access(kPython, X_OK) != 0)
        return false;
    return std::system("/usr/bin/python3 -c \"import gi; gi.require_version('WebKit2', '4.1');"
                       " from gi.repository import WebKit2\" >/dev/null 2>&1")
        == 0;
}

// The web view in its own process group, stopped the way a session ends.
class WebView {
public:
    WebView(const std::string &home, const std::string &url)
        : m_pidFile(home + "/view.pid")
        , m_process({ kXvfbRun, "-a", kPython, QUILLET_WEBKIT_BROWSE, "--data", home + "/.local/share/" + kProgram,
                        "--cache", home + "/.cache/" + kProgram, "--pid-file", m_pidFile, url },
              { { "HOME", home }, { "XDG_CACHE_HOME", "" }, { "XDG_DATA_HOME", "" }, { "XDG_CONFIG_HOME", "" },
                  { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "http_proxy", "" }, { "HTTP_PROXY", "" },
                  { "WEBKIT_DISABLE_COMPOSITING_MODE", "1" } },
              home + "/view.log")
    {
        QFile::remove(QString::fromStdString(m_pidFile));
    }
    // Asks the view's Python to quit its main loop, so that WebKit finishes
    // its writes, then waits for the whole run to end.
    bool stop()
    {
        QFile file(QString::fromStdString(m_pidFile));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = file.readAll().trimmed().toInt();
        if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
            return false;
        return m_process.waitFor(30s);
    }

private:
    std::string m_pidFile;
    ChildProcess m_process;
};

// Every response record WebKit wrote (not the body links, not SubResources).
std::set<std::string> recordFiles(const std::string &cacheDir)
{
    std::set<std::string> files;
    QDirIterator it(QString::fromStdString(cacheDir), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        if (path.find("/Resource/") != std::string::npos && !path.ends_with("-blob"))
            files.insert(path);
    }
    return files;
}

TEST(WebKitBrowser, BrowseListDeleteAndBrowseAgain)
{
    if (!webKitAvailable())
        GTEST_SKIP() << "WebKitGTK for Python or xvfb-run is missing (tools/install-deps.sh installs them)";

    TempTree home;
    SiteProcess site(home.root(), 150);
    const std::string origin = site.origin();
    const std::string cacheBase = home.path(std::string(".cache/") + kProgram);
    const std::string dataBase = home.path(std::string(".local/share/") + kProgram);
    const std::string cacheDir = cacheBase + "/WebKitCache";
    const ScopedHome scoped(home.root());

    // Session one: "/" (cookies, images, script, a framed page from
    // localhost, range requests), then "/page2", which reports "/done".
    {
        WebView view(home.root(), origin + "/");
        ASSERT_TRUE(site.waitForRequests("/done", 1, 60s)) << "WebKit did not finish browsing";
        QThread::sleep(2);

        // While it runs: the listing changes no byte and a deletion is
        // refused. WebKit may write on its own meanwhile, so a pass that saw a
        // change is repeated.
        const bool untouched = unchangedAcross({ cacheBase, dataBase }, [&] {
            const std::vector<ListedEntry> listed = listUrlCache();
            EXPECT_NE(findListed(listed, origin + "/img/a.png"), nullptr);
            EXPECT_NE(findListed(listed, "Cookie:persist@127.0.0.1/"), nullptr);
            const DeleteResult refused = deleteUrlCacheEntry(origin + "/img/a.png");
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.error, plat::ERROR_SHARING_VIOLATION);
            const DeleteResult cookieRefused = deleteUrlCacheEntry("Cookie:persist@127.0.0.1/");
            EXPECT_EQ(cookieRefused.error, plat::ERROR_SHARING_VIOLATION);
        });
        EXPECT_TRUE(untouched) << "the stores changed during every listing";
        ASSERT_TRUE(view.stop());
    }

    const std::uint64_t now = fileTimeNow();
    const std::vector<ListedEntry> listed = listUrlCache();

    // Every response record WebKit wrote is one listed entry.
    std::set<std::string> listedFiles;
    for (const ListedEntry &e : listed) {
        if (e.localFileName.starts_with(cacheDir + "/"))
            listedFiles.insert(e.localFileName);
    }
    EXPECT_EQ(listedFiles, recordFiles(cacheDir));

    const std::set<std::string> cached = urlsOf(listed, 0x1);
    for (const std::string &url : site.cacheablePages())
        EXPECT_TRUE(cached.contains(url)) << url;
    EXPECT_FALSE(cached.contains(origin + "/done")) << "no-store response listed";
    // Each range fetched is a record of its own under the resource's URL.
    EXPECT_EQ(urlsOf(listed, 0x10001), (std::set<std::string> { origin + "/media/big.bin" }));

    const ListedEntry *a = findListed(listed, origin + "/img/a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, 209u);
    EXPECT_NEAR(double(a->lastSync), double(now), 300.0 * kFileTimeSecond);
    EXPECT_EQ(a->expires - a->lastSync, 3600 * kFileTimeSecond);
    EXPECT_NEAR(double(a->lastModified), double(now - 3 * 86400 * kFileTimeSecond), 300.0 * kFileTimeSecond);
    EXPECT_NEAR(double(a->lastAccess), double(now), 300.0 * kFileTimeSecond);
    const ListedEntry *b = findListed(listed, origin + "/img/b.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->expires - b->lastSync, 7200 * kFileTimeSecond) << "max-age wins over Expires";
    const ListedEntry *script = findListed(listed, origin + "/js/app.js");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->size, 100u);
    EXPECT_NEAR(double(script->expires - script->lastSync), 7200.0 * kFileTimeSecond, 2.0 * kFileTimeSecond);

    // libsoup keeps the cookies that outlive the session.
    EXPECT_EQ(urlsOf(listed, 0x100001),
        (std::set<std::string> {
            "Cookie:persist@127.0.0.1/", "Cookie:fromjs@127.0.0.1/", "Cookie:second@127.0.0.1/page2" }));
    const ListedEntry *persist = findListed(listed, "Cookie:persist@127.0.0.1/");
    ASSERT_NE(persist, nullptr);
    EXPECT_EQ(persist->localFileName, dataBase + "/cookies.sqlite");
    EXPECT_EQ(persist->size, 6u);
    EXPECT_NEAR(double(persist->expires), double(now + 86400 * kFileTimeSecond), 300.0 * kFileTimeSecond);

    // Delete one cache entry and one cookie.
    const ListedEntry *c = findListed(listed, origin + "/img/c.png");
    ASSERT_NE(c, nullptr);
    const std::string cFile = c->localFileName;
    const std::size_t records = recordFiles(cacheDir).size();
    EXPECT_TRUE(deleteUrlCacheEntry(origin + "/img/c.png").ok);
    EXPECT_TRUE(deleteUrlCacheEntry("Cookie:second@127.0.0.1/page2").ok);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cFile)));
    EXPECT_EQ(recordFiles(cacheDir).size(), records - 1);

    // Session two: "/again" shows a.png, b.png, c.png and app.js. Only the
    // deleted c.png comes from the site again; the rest is still in the cache.
    const std::size_t before = site.requests().size();
    {
        WebView view(home.root(), origin + "/again");
        ASSERT_TRUE(site.waitForRequests("/done", 2, 60s)) << "WebKit did not finish browsing again";
        QThread::sleep(1);
        ASSERT_TRUE(view.stop());
    }
    const auto requested = [&](const std::string &path) { return site.countRequestsSince(before, path) > 0; };
    EXPECT_TRUE(requested("/img/c.png"));
    EXPECT_FALSE(requested("/img/a.png"));
    EXPECT_FALSE(requested("/img/b.png"));
    EXPECT_FALSE(requested("/js/app.js"));

    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_NE(findListed(after, origin + "/img/c.png"), nullptr) << "WebKit stored it again";
    EXPECT_EQ(findListed(after, "Cookie:second@127.0.0.1/page2"), nullptr) << "the deleted cookie stays deleted";
}

// The page, image, script and gzip-coded style sheet WebKit stored (the body
// already decoded, the large one in a blob of its own) come out of --extract
// as the site served them.
TEST(WebKitBrowser, StoredBodiesAreExtractedAsServed)
{
    if (!webKitAvailable())
        GTEST_SKIP() << "WebKitGTK for Python or xvfb-run is missing (tools/install-deps.sh installs them)";

    TempTree home;
    SiteProcess site(home.root(), 120);
    {
        WebView view(home.root(), site.origin() + "/content/page.html");
        ASSERT_TRUE(site.waitForRequests("/done", 1, 60s)) << "WebKit did not finish browsing";
        // The network cache writes a little after each response; the view
        // quits in order so that it writes what it still holds.
        ASSERT_TRUE(view.stop());
    }
    expectServedContentExtracted(home.root(), site);
}

// GNOME Web itself, with a fresh profile in a temporary HOME: its history
// joins the cache and the cookies.
TEST(WebKitBrowser, EpiphanyHistoryListedAndDeleted)
{
    if (!webKitAvailable() || ::access(kEpiphany, X_OK) != 0 || ::access(kDbusRunSession, X_OK) != 0)
        GTEST_SKIP() << "epiphany-browser, dbus or xvfb-run is missing (tools/install-deps.sh installs them)";

    TempTree home;
    SiteProcess site(home.root(), 120);
    const std::string origin = site.origin();
    const std::string history = home.path(".local/share/epiphany/ephy-history.db");
    const ScopedHome scoped(home.root());
    {
        // The web process sandbox needs user namespaces, which test machines
        // and containers often lack; the site is our own, on the loopback.
        ChildProcess epiphany({ kXvfbRun, "-a", kDbusRunSession, "--", kEpiphany, "--new-window", origin + "/" },
            { { "HOME", home.root() }, { "XDG_CACHE_HOME", "" }, { "XDG_DATA_HOME", "" }, { "XDG_CONFIG_HOME", "" },
                { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "DBUS_SESSION_BUS_ADDRESS", "" }, { "http_proxy", "" },
                { "HTTP_PROXY", "" }, { "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1" } },
            home.path("epiphany.log"));
        ASSERT_TRUE(site.waitForRequests("/done", 1, 60s)) << "Epiphany did not finish browsing";
        QThread::sleep(3);

        // Epiphany holds its history open while it runs.
        const auto before = treeDigest(home.path(".local/share/epiphany"));
        const std::vector<ListedEntry> running = listUrlCache();
        EXPECT_NE(findListed(running, "Visited: " + origin + "/page2"), nullptr);
        const DeleteResult refused = deleteUrlCacheEntry("Visited: " + origin + "/page2");
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, plat::ERROR_SHARING_VIOLATION);
        EXPECT_EQ(treeDigest(home.path(".local/share/epiphany")).size(), before.size());

        epiphany.signalGroup(SIGTERM);
        ASSERT_TRUE(epiphany.waitFor(30s));
        // Its web and network processes end a moment later; until then they
        // hold the history open, and the application still counts as running.
        epiphany.waitForGroup(10s);
    }

    const std::uint64_t now = fileTimeNow();
    const std::vector<ListedEntry> listed = listUrlCache();
    EXPECT_EQ(urlsOf(listed, 0x200001),
        (std::set<std::string> { "Visited: " + origin + "/", "Visited: " + origin + "/page2" }));
    const ListedEntry *page2 = findListed(listed, "Visited: " + origin + "/page2");
    ASSERT_NE(page2, nullptr);
    EXPECT_EQ(page2->localFileName, history);
    EXPECT_NEAR(double(page2->lastModified), double(now), 300.0 * kFileTimeSecond);
    EXPECT_NE(findListed(listed, origin + "/img/a.png"), nullptr);
    EXPECT_NE(findListed(listed, "Cookie:persist@127.0.0.1/"), nullptr);

    // Deleted with its visits; its host keeps the other page's visit.
    const std::int64_t hostVisits = queryInt(
        history, "SELECT visit_count FROM hosts WHERE id = (SELECT host FROM urls WHERE url = ?1)", origin + "/");
    EXPECT_TRUE(deleteUrlCacheEntry("Visited: " + origin + "/page2").ok);
    EXPECT_EQ(queryInt(history, "SELECT count(*) FROM urls WHERE url = ?1", origin + "/page2"), 0);
    EXPECT_EQ(
        queryInt(history, "SELECT count(*) FROM visits WHERE url NOT IN (SELECT id FROM urls) AND ?1 = ''", ""), 0)
        << "no visit left without its address";
    EXPECT_EQ(queryInt(history, "SELECT visit_count FROM hosts WHERE id = (SELECT host FROM urls WHERE url = ?1)",
                  origin + "/"),
        hostVisits - 1);
}

} // namespace
