// Real engines writing their stores where other installations keep them: the
// Debian chromium run the way a snap, a flatpak and an Electron-style
// application run it, firefox-esr the way its snap and flatpak run it,
// thunderbird, and QtWebEngine 5 and 6 through PyQt. Quillet then
// lists everything from the user's own home variables, deletes one cached
// response, and the engine fetches that one again.

#include <api_walk.h>
#include <child_process.h>
#include <chromium_fixture.h>
#include <site_log.h>
#include <site_process.h>
#include <temp_home.h>

#include <urlcache/api/url_cache_api.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <thread>

using namespace quillet::test_support;
using namespace std::chrono_literals;

namespace {

// The three browser paths are probed with access before use, so an engine that is absent skips its
// own test and leaves the others running. For Python the QtWebEngine test probes the PyQt module
// instead.
constexpr const char *kChromium = "/usr/bin/chromium";
constexpr const char *kPython = "/usr/bin/python3";
constexpr const char *kFirefox = "/usr/bin/firefox-esr";
constexpr const char *kThunderbird = "/usr/bin/thunderbird";

// The entries with that address whose file lies under `folder`.
std::vector<ListedEntry> listedUnder(
    const std::vector<ListedEntry> &entries, const std::string &url, const std::string &folder)
{
    std::vector<ListedEntry> found;
    for (const ListedEntry &entry : entries) {
        // The slash added to `folder` makes the match end at a folder boundary:
        // ".../Default/Cache" does not take in a file under ".../Default/Cache_Data2". One address
        // can be listed once per installation, which is why the tests filter by place as well as
        // by address.
        if (entry.url == url && entry.localFileName.starts_with(folder + "/"))
            found.push_back(entry);
    }
    return found;
}

// Gives each test its own temporary home, a site process and the path of that site's request log.
// Tests start engines inside the home, wait for requests to appear in the log, and read the
// listing only after the engine has exited.
class InstallationsBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        work = home.path() + "/work";
        // The folder has to exist before the site process is started in it; the engines' output
        // files go there too.
        makeFolders(work);
        site = std::make_unique<SiteProcess>(work, 300);
        siteLog = site->logPath();
        siteUrl = site->origin();
    }

    // Runs chromium on `path` with `environment` until the page's closing
    // beacon, then stops it as a user quits it.
    void browseWithChromium(
        const std::string &userDataDir, std::map<std::string, std::string> environment, const std::string &path)
    {
        // The log grows through the whole test, so the position is taken before the browser
        // starts. Without it the "/done" of an earlier visit would end the wait at once.
        const std::size_t mark = logLines(siteLog).size();
        ChildProcess browser({ kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                 "--no-first-run", "--disable-background-networking", "--disable-component-update",
                                 "--disable-sync", "--user-data-dir=" + userDataDir, siteUrl + path },
            environment, work + "/chromium.out");
        // A failed ASSERT leaves only this function, which must return void for it; the calling
        // test carries on with its next statement.
        ASSERT_TRUE(waitUntil([&] { return requestsFor(logLines(siteLog), mark, "/done") > 0; }, 45s))
            << "the visit did not finish; see " << work;
        ::kill(browser.pid(), SIGINT);
        // The exit has to be waited for: the browser writes out its stores while quitting, and
        // deleting from a profile that is in use is refused with a sharing violation.
        ASSERT_TRUE(browser.waitFor(30s)) << "chromium did not stop";
    }

    // Members are destroyed in reverse order, so the site process goes before the home that
    // contains its work folder and log.
    TempHome home;
    std::string work, siteLog, siteUrl;
    std::unique_ptr<SiteProcess> site;
};

TEST_F(InstallationsBrowserTest, ChromiumAsSnapFlatpakAndElectronApplication)
{
    if (::access(kChromium, X_OK) != 0)
        GTEST_SKIP() << kChromium << " is not installed (tools/install-deps.sh installs it)";
    const std::string &h = home.path();
    // A snap: HOME is the revision folder (reached through `current`), the
    // browser's data and caches live in `common`.
    const std::string snap = h + "/snap/chromium";
    makeFolders(snap + "/2345");
    makeFolders(snap + "/common");
    // The link's target is relative and resolves beside the link itself, so `current` leads to
    // snap/chromium/2345 wherever the temporary home lies.
    ASSERT_EQ(::symlink("2345", (snap + "/current").c_str()), 0);
    // A flatpak: the XDG folders are the application's own.
    const std::string flatpak = h + "/.var/app/org.chromium.Chromium";
    // One way of running the same binary: what it is started with, and where its files must then
    // turn up. The expected paths are written out separately, so a wrong folder shows up as a
    // missing entry.
    struct Install {
        const char *name;
        std::string userDataDir;
        std::map<std::string, std::string> environment;
        std::string cacheFolder; // where the cached responses are expected
        std::string cookies;
    };
    // The snap has to stay first, since the second visit at the end of the test uses installs[0].
    // All three visit the same addresses, so only the folder tells their entries apart.
    const Install installs[] = {
        { "snap", snap + "/common/chromium",
            { { "HOME", snap + "/current" }, { "CHROME_CONFIG_HOME", snap + "/common" },
                { "XDG_CONFIG_HOME", snap + "/current/.config" }, { "XDG_CACHE_HOME", snap + "/common/.cache" } },
            // The cache follows the config folder only when the profile lies in
            // it; this one does not, so the browser keeps the cache inside.
            snap + "/common/chromium/Default/Cache/Cache_Data", snap + "/common/chromium/Default/Cookies" },
        { "flatpak", flatpak + "/config/chromium",
            { { "HOME", h }, { "XDG_CONFIG_HOME", flatpak + "/config" }, { "XDG_CACHE_HOME", flatpak + "/cache" },
                { "XDG_DATA_HOME", flatpak + "/data" } },
            flatpak + "/cache/chromium/Default/Cache/Cache_Data", flatpak + "/config/chromium/Default/Cookies" },
        { "application", h + "/.config/SomeApp", { { "HOME", h }, { "XDG_CONFIG_HOME", "" }, { "XDG_CACHE_HOME", "" } },
            h + "/.cache/SomeApp/Default/Cache/Cache_Data", h + "/.config/SomeApp/Default/Cookies" },
    };
    // Every installation is filled before the listing is taken, so a single listing has to find
    // all three stores side by side.
    for (const Install &install : installs)
        browseWithChromium(install.userDataDir, install.environment, "/");

    const std::vector<ListedEntry> entries = listUrlCache();
    for (const Install &install : installs) {
        SCOPED_TRACE(install.name);
        EXPECT_EQ(listedUnder(entries, siteUrl + "/img/c.png", install.cacheFolder).size(), 1u);
        EXPECT_EQ(listedUnder(entries, siteUrl + "/img/a.png", install.cacheFolder).size(), 1u);
        // The cookie file's folder is cut from its path, ".../Default/Cookies" giving
        // ".../Default"; the exact file is compared afterwards. The ASSERT on the count keeps
        // front() from being called on an empty vector.
        const auto cookies
            = listedUnder(entries, "Cookie:persist@127.0.0.1/", install.cookies.substr(0, install.cookies.rfind('/')));
        ASSERT_EQ(cookies.size(), 1u);
        EXPECT_EQ(cookies.front().localFileName, install.cookies);
    }

    // One deletion reaches every store that holds the address, and only it.
    ASSERT_TRUE(plat::DeleteUrlCacheEntry((siteUrl + "/img/c.png").c_str()));
    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_EQ(findListed(after, siteUrl + "/img/c.png"), nullptr);
    // Each installation held the image once, so the listing must shrink by exactly three. A larger
    // drop would mean that the deletion took something else along.
    EXPECT_EQ(after.size(), entries.size() - std::size(installs));

    // The snap's browser fetches the deleted response again, the rest from its cache.
    const std::size_t mark = logLines(siteLog).size();
    // Same profile and environment as the first visit, so the browser finds its old cache.
    browseWithChromium(installs[0].userDataDir, installs[0].environment, "/again");
    const auto log = logLines(siteLog);
    // One request shows that the image was really gone from the browser's own cache; none for the
    // neighbour shows that the rest of that cache was still accepted.
    EXPECT_EQ(requestsFor(log, mark, "/img/c.png"), 1);
    EXPECT_EQ(requestsFor(log, mark, "/img/a.png"), 0);
}

// Debian's firefox-esr run the way the Firefox snap (HOME in the snap's
// `common` folder) and the Firefox flatpak (XDG folders of the application)
// run it.
TEST_F(InstallationsBrowserTest, FirefoxAsSnapAndFlatpak)
{
    if (::access(kFirefox, X_OK) != 0)
        GTEST_SKIP() << kFirefox << " is not installed (tools/install-deps.sh installs it)";
    const std::string &h = home.path();
    const std::string snap = h + "/snap/firefox/common";
    // An existing ~/.mozilla keeps a current Firefox in its older place, as on a snap installed years ago.
    makeFolders(snap + "/.mozilla/firefox");
    const std::string flatpak = h + "/.var/app/org.mozilla.firefox";
    // Firefox splits an installation in two: cookies and history lie under `profileRoot`, cached
    // responses under `cacheRoot`, each in a folder with the same profile name.
    struct Install {
        const char *name;
        std::string profileRoot;
        std::string cacheRoot;
        std::map<std::string, std::string> environment;
    };
    const std::map<std::string, std::string> quiet
        = { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "XDG_DATA_HOME", "" }, { "MOZ_CRASHREPORTER_DISABLE", "1" },
              { "MOZ_DISABLE_AUTO_SAFE_MODE", "1" }, { "http_proxy", "" }, { "https_proxy", "" }, { "all_proxy", "" } };
    // Merges the shared settings into one installation's own. map::insert leaves keys that are
    // already there, so a value given by the installation wins over the one in `quiet`. The
    // parameter is taken by value, so each call fills a map of its own.
    const auto with = [&](std::map<std::string, std::string> environment) {
        environment.insert(quiet.begin(), quiet.end());
        return environment;
    };
    const Install installs[] = {
        { "snap", snap + "/.mozilla/firefox", snap + "/.cache/mozilla/firefox",
            with({ { "HOME", snap }, { "XDG_CONFIG_HOME", "" }, { "XDG_CACHE_HOME", snap + "/.cache" } }) },
        { "flatpak", flatpak + "/config/mozilla/firefox", flatpak + "/cache/mozilla/firefox",
            with({ { "HOME", h }, { "XDG_CONFIG_HOME", flatpak + "/config" },
                { "XDG_CACHE_HOME", flatpak + "/cache" } }) },
    };
    // Filled in the order of `installs`, so profiles[i] belongs to installs[i] in the checks
    // below. A failed ASSERT ends the test before the two can get out of step.
    std::vector<std::string> profiles;
    for (const Install &install : installs) {
        SCOPED_TRACE(install.name);
        // A separate run creates the profile, because its folder must exist before user.js can be
        // put in it.
        ChildProcess create({ kFirefox, "-headless", "-no-remote", "-CreateProfile", "quillet" }, install.environment,
            work + "/firefox.out");
        ASSERT_TRUE(create.waitFor(60s));
        // Firefox puts a random prefix before the profile's name, so the folder is found by its
        // ending and must be the only match.
        const QStringList found
            = QDir(QString::fromStdString(install.profileRoot)).entryList({ QStringLiteral("*.quillet") }, QDir::Dirs);
        ASSERT_EQ(found.size(), 1) << "no profile in " << install.profileRoot;
        const std::string profile = found.front().toStdString();
        profiles.push_back(profile);
        // Firefox reads user.js at startup, so it has to be in place before the visit. QFile::copy
        // does not overwrite and would fail if the file were already there.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_FIREFOX_PREFS),
            QString::fromStdString(install.profileRoot + '/' + profile + "/user.js")));
        // Both installations use one site and one log; the mark keeps the snap's "/done" from
        // counting for the flatpak.
        const std::size_t mark = logLines(siteLog).size();
        ChildProcess firefox({ kFirefox, "-headless", "-no-remote", "-P", "quillet", siteUrl + "/" },
            install.environment, work + "/firefox.out");
        ASSERT_TRUE(waitUntil([&] { return requestsFor(logLines(siteLog), mark, "/done") > 0; }, 90s))
            << "the visit did not finish; see " << work;
        // The beacon tells that the page loaded, not that the profile is on disk, so Firefox gets
        // two more seconds before it is told to quit.
        std::this_thread::sleep_for(2s);
        ::kill(firefox.pid(), SIGTERM);
        ASSERT_TRUE(firefox.waitFor(30s)) << "firefox did not stop";
    }

    const std::vector<ListedEntry> entries = listUrlCache();
    for (std::size_t i = 0; i < std::size(installs); ++i) {
        SCOPED_TRACE(installs[i].name);
        const std::string profileDir = installs[i].profileRoot + '/' + profiles[i];
        // The cached response is looked for below the cache root and the cookie and visit below
        // the profile, each exactly once per installation, so neither may be credited to the
        // other.
        EXPECT_EQ(
            listedUnder(entries, siteUrl + "/img/c.png", installs[i].cacheRoot + '/' + profiles[i] + "/cache2").size(),
            1u);
        EXPECT_EQ(listedUnder(entries, "Cookie:persist@127.0.0.1/", profileDir).size(), 1u);
        EXPECT_EQ(listedUnder(entries, "Visited: " + siteUrl + "/page2", profileDir).size(), 1u);
    }
    // History and cache are addressed separately: the "Visited: " prefix selects the visit, the
    // bare address the stored response. One call each must serve both installations, since the
    // lookups below search the whole listing.
    ASSERT_TRUE(plat::DeleteUrlCacheEntry(("Visited: " + siteUrl + "/page2").c_str()));
    ASSERT_TRUE(plat::DeleteUrlCacheEntry((siteUrl + "/img/c.png").c_str()));
    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_EQ(findListed(after, siteUrl + "/img/c.png"), nullptr);
    EXPECT_EQ(findListed(after, "Visited: " + siteUrl + "/page2"), nullptr);
    // The visit to the front page must survive the deletion of its neighbour.
    EXPECT_NE(findListed(after, "Visited: " + siteUrl + "/"), nullptr);
}

// Debian's thunderbird, headless with a fresh profile, shows the loopback
// site as its start page; its profile and cache are found where Thunderbird
// keeps them, listed, and one entry deleted.
TEST_F(InstallationsBrowserTest, ThunderbirdStartPage)
{
    if (::access(kThunderbird, X_OK) != 0)
        GTEST_SKIP() << kThunderbird << " is not installed (tools/install-deps.sh installs it)";
    const std::string &h = home.path();
    const std::map<std::string, std::string> environment = { { "HOME", h }, { "XDG_CONFIG_HOME", "" },
        { "XDG_CACHE_HOME", "" }, { "XDG_DATA_HOME", "" }, { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" },
        { "MOZ_CRASHREPORTER_DISABLE", "1" }, { "MOZ_DISABLE_AUTO_SAFE_MODE", "1" } };
    {
        // Creates the profile and exits; the block ends the process object before the folder is
        // searched.
        ChildProcess create({ kThunderbird, "-headless", "-no-remote", "-CreateProfile", "quillet" }, environment,
            work + "/thunderbird.out");
        ASSERT_TRUE(create.waitFor(60s));
    }
    const QStringList found
        = QDir(QString::fromStdString(h + "/.thunderbird")).entryList({ QStringLiteral("*.quillet") }, QDir::Dirs);
    ASSERT_EQ(found.size(), 1);
    const std::string profile = found.front().toStdString();
    const std::string profileDir = h + "/.thunderbird/" + profile;
    {
        // The test site's loopback-only preferences, and the site as the start page.
        QFile prefs(QStringLiteral(QUILLET_FIREFOX_PREFS));
        ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
        QByteArray text = prefs.readAll();
        // Every element is a std::string, some by explicit conversion, because a braced list in a
        // range-based for needs one common type to be deduced.
        for (const std::string &line : { std::string("user_pref(\"mailnews.start_page.enabled\", true);"),
                 "user_pref(\"mailnews.start_page.url\", \"" + siteUrl + "/\");",
                 "user_pref(\"mailnews.start_page.override_url\", \"" + siteUrl + "/\");",
                 std::string("user_pref(\"mail.provider.enabled\", false);"),
                 std::string("user_pref(\"mail.shell.checkDefaultClient\", false);"),
                 std::string("user_pref(\"mailnews.auto_config_url\", \"\");") })
            text += QByteArray::fromStdString(line + "\n");
        // WriteOnly truncates, so the shared preferences and the added lines are written together
        // as one text. QFile buffers its output; the end of this block closes the file and so
        // completes it before Thunderbird starts.
        QFile user(QString::fromStdString(profileDir + "/user.js"));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly));
        ASSERT_EQ(user.write(text), text.size());
    }
    {
        // No address is given on the command line; the site is reached only through the start page
        // preferences written above.
        ChildProcess thunderbird(
            { kThunderbird, "-headless", "-no-remote", "-P", "quillet" }, environment, work + "/thunderbird.out");
        // Counting from the start of the log is enough here, as the test makes a single visit.
        ASSERT_TRUE(waitUntil([&] { return requestsFor(logLines(siteLog), 0, "/done") > 0; }, 90s))
            << "the start page did not finish; see " << work;
        std::this_thread::sleep_for(2s);
        ::kill(thunderbird.pid(), SIGTERM);
        ASSERT_TRUE(thunderbird.waitFor(30s)) << "thunderbird did not stop";
    }

    const std::vector<ListedEntry> entries = listUrlCache();
    // The cache folder carries the same profile name as the folder in .thunderbird, but lies under
    // .cache.
    const std::string cacheDir = h + "/.cache/thunderbird/" + profile + "/cache2";
    for (const char *path : { "/img/a.png", "/img/c.png", "/js/app.js" })
        EXPECT_EQ(listedUnder(entries, siteUrl + path, cacheDir).size(), 1u) << path;
    const ListedEntry *cookie = findListed(entries, "Cookie:persist@127.0.0.1/");
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(cookie->localFileName, profileDir + "/cookies.sqlite");

    ASSERT_TRUE(plat::DeleteUrlCacheEntry((siteUrl + "/img/c.png").c_str()));
    ASSERT_TRUE(plat::DeleteUrlCacheEntry("Cookie:persist@127.0.0.1/"));
    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_EQ(findListed(after, siteUrl + "/img/c.png"), nullptr);
    EXPECT_EQ(findListed(after, "Cookie:persist@127.0.0.1/"), nullptr);
    // One cached response and one cookie were deleted, each held by a single store, so the total
    // falls by exactly two.
    EXPECT_EQ(after.size(), entries.size() - 2) << "only the two entries went";
}

// Reuses the home, site and log of the base fixture and adds the Qt major version as parameter.
// WithParamInterface is used because the base already derives from testing::Test.
class QtWebEngineBrowserTest : public InstallationsBrowserTest, public testing::WithParamInterface<int> { };

TEST_P(QtWebEngineBrowserTest, ApplicationStoreIsListedAndAnEntryDeleted)
{
    const int version = GetParam();
    // The presence of the PyQt module file stands for the whole installation of that Qt version,
    // so 5 and 6 can be skipped independently.
    const std::string module = version == 6 ? "/usr/lib/python3/dist-packages/PyQt6/QtWebEngineCore.abi3.so"
                                            : "/usr/lib/python3/dist-packages/PyQt5/QtWebEngineWidgets.abi3.so";
    if (::access(module.c_str(), R_OK) != 0)
        GTEST_SKIP() << module << " is not installed (tools/install-deps.sh installs it)";
    const std::string &h = home.path();
    // Runs the application once and lets it end by itself, without a signal. Home and variables
    // are the same on each call, so a later visit meets the store of the earlier one.
    const auto visit = [&](const std::string &path) {
        const std::size_t mark = logLines(siteLog).size();
        ChildProcess application({ kPython, QUILLET_QTWEBENGINE_VISIT, std::to_string(version), siteUrl + path },
            { { "HOME", h }, { "XDG_CONFIG_HOME", "" }, { "XDG_CACHE_HOME", "" }, { "XDG_DATA_HOME", "" },
                { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "QT_QPA_PLATFORM", "offscreen" },
                { "QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu" } },
            work + "/qtwebengine.out");
        int status = 0;
        ASSERT_TRUE(application.waitFor(90s, &status)) << "the application did not end; see " << work;
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first;
        // death by a signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see " << work << "/qtwebengine.out";
        // No waiting is needed, since the process has already ended and its requests were made
        // before that.
        EXPECT_GT(requestsFor(logLines(siteLog), mark, "/done"), 0);
    };
    visit("/");

    const std::string storage = h + "/.local/share/QuilletTest/WebApp/QtWebEngine/Default";
    // Qt 5 keeps the simple cache directly in Cache/, Qt 6 in Cache/Cache_Data.
    const std::string cache
        = h + "/.cache/QuilletTest/WebApp/QtWebEngine/Default/Cache" + (version == 6 ? "/Cache_Data" : "");
    const std::vector<ListedEntry> entries = listUrlCache();
    for (const char *path : { "/img/a.png", "/img/c.png", "/js/app.js" }) {
        const auto found = listedUnder(entries, siteUrl + path, cache);
        ASSERT_EQ(found.size(), 1u) << path;
        // Equality, not a bit test: an additional flag such as the sparse one would fail.
        EXPECT_EQ(found.front().type, plat::NORMAL_CACHE_ENTRY) << path;
    }
    const ListedEntry *cookie = findListed(entries, "Cookie:persist@127.0.0.1/");
    ASSERT_NE(cookie, nullptr);
    EXPECT_EQ(cookie->localFileName, storage + "/Cookies");
    EXPECT_EQ(cookie->size, 6u) << "the plain value";

    ASSERT_TRUE(plat::DeleteUrlCacheEntry((siteUrl + "/img/c.png").c_str()));
    EXPECT_EQ(findListed(listUrlCache(), siteUrl + "/img/c.png"), nullptr);
    // Taken after the deletion and before the second visit, so the first visit's requests for the
    // same images are left out.
    const std::size_t mark = logLines(siteLog).size();
    visit("/again");
    const auto log = logLines(siteLog);
    EXPECT_EQ(requestsFor(log, mark, "/img/c.png"), 1) << "the deleted entry comes from the network again";
    EXPECT_EQ(requestsFor(log, mark, "/img/a.png"), 0) << "the others still come from the cache";
    // Looks in the engine's own cache folder, so the refetched image has to be back in the store
    // it was deleted from.
    EXPECT_EQ(listedUnder(listUrlCache(), siteUrl + "/img/c.png", cache).size(), 1u) << "cached again";
}

// Runs the test once for each version and names the runs "Qt5" and "Qt6"; such names must be
// unique and may hold no punctuation.
INSTANTIATE_TEST_SUITE_P(Qt, QtWebEngineBrowserTest, testing::Values(5, 6),
    [](const testing::TestParamInfo<int> &param) { return "Qt" + std::to_string(param.param); });

} // namespace
