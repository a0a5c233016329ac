// Finding WebKitGTK applications by their folders.

#include <webkit_home.h>

#include <urlcache/kit/home_context.h>
#include <urlcache/store/source_discovery.h>

#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

using namespace quillet::test_support;
namespace writer = quillet::webkitwriter;

namespace {

using quillet::urlcache::HomePaths;

// A store found twice shows twice.
std::multiset<std::string> descriptions(const HomePaths &paths)
{
    std::multiset<std::string> found;
    // The fake home is built by the running user, so the effective user id handed over with the
    // paths is also the owner of the files in it.
    for (const auto &source : quillet::urlcache::discoverSources(quillet::urlcache::HomeContext(paths, ::geteuid())))
        found.insert(source->description());
    return found;
}

// Puts a WebKitCache folder with one record under cacheBase, a path relative to the tree. One
// response is enough: the tests here look at which folder a cache turns up in, and the one that
// opens a cache reads just its first entry.
void cacheFor(const TempTree &tree, const std::string &cacheBase)
{
    const writer::NetworkCacheWriter cache(tree.path(cacheBase + "/WebKitCache"));
    cache.write(response("http://127.0.0.1/"));
}

TEST(WebKitDiscovery, ApplicationsFoundByTheirFolders)
{
    TempTree tree;
    const std::vector<writer::Cookie> cookie { { "c", "v", "127.0.0.1", "/", kStored } };
    const std::vector<writer::HistoryPage> page { { "http://127.0.0.1/", "t", { kStored } } };
    // Epiphany and one of its web applications.
    cacheFor(tree, ".cache/epiphany");
    // Cookies and history lie under the data folder and the cache under .cache, yet all three are
    // expected under the same name, "epiphany".
    writer::writeCookieDatabase(tree.path(".local/share/epiphany/cookies.sqlite"), cookie);
    writer::writeEpiphanyHistory(tree.path(".local/share/epiphany/ephy-history.db"), page);
    cacheFor(tree, ".cache/org.gnome.Epiphany.WebApp_abc");
    // The web application's folder name stands unshortened in its descriptions. It gets no cookie
    // database, so two stores are expected of it and not three.
    writer::writeEpiphanyHistory(tree.path(".local/share/org.gnome.Epiphany.WebApp_abc/ephy-history.db"), page);
    // Epiphany as a Flatpak.
    cacheFor(tree, ".var/app/org.gnome.Epiphany/cache/epiphany");
    // For a Flatpak the description carries both the application id and the folder inside it,
    // "webkit org.gnome.Epiphany epiphany cookies", which keeps it apart from the home's own
    // "webkit epiphany cookies".
    writer::writeCookieDatabase(tree.path(".var/app/org.gnome.Epiphany/data/epiphany/cookies.sqlite"), cookie);
    // luakit, surf, Liferea, and a program known only by WebKit's folders.
    writer::writeCookieDatabase(tree.path(".local/share/luakit/cookies.db"), cookie);
    writer::writeLuakitHistory(tree.path(".local/share/luakit/history.db"), page);
    cacheFor(tree, ".surf/cache");
    writer::writeCookieText(tree.path(".surf/cookies.txt"), cookie);
    cacheFor(tree, ".cache/liferea");
    // This cache lies under .local/share, where the others have their data, so the data folder has
    // to be searched for caches too.
    cacheFor(tree, ".local/share/com.example.tauri");
    // Epiphany as a snap: its data under the revision, its cache in common.
    tree.makeFolder("snap/epiphany/12");
    // The link's target is relative and resolves beside the link, to snap/epiphany/12. The cookies
    // are written through the revision's own path and are expected once, although both 12 and
    // current lead to them.
    ASSERT_EQ(::symlink("12", tree.path("snap/epiphany/current").c_str()), 0);
    writer::writeCookieDatabase(tree.path("snap/epiphany/12/.local/share/epiphany/cookies.sqlite"), cookie);
    cacheFor(tree, "snap/epiphany/common/.cache/epiphany");
    // A flatpak whose folders lead back to the home's own: nothing more.
    tree.makeFolder(".var/app/org.gnome.Epiphany.Devel");
    // Three steps up from .var/app/org.gnome.Epiphany.Devel pass app and .var and end at the home,
    // so this link opens the .cache filled above. Were it followed as a folder of its own, each
    // cache there would add another description and the multiset would no longer match.
    ASSERT_EQ(::symlink("../../../.cache", tree.path(".var/app/org.gnome.Epiphany.Devel/cache").c_str()), 0);
    ASSERT_EQ(::symlink("../../../.local/share", tree.path(".var/app/org.gnome.Epiphany.Devel/data").c_str()), 0);
    // Folders that hold no WebKit store.
    tree.makeFolder(".cache/fontconfig");
    tree.write(".local/share/recently-used.xbel", "");
    tree.makeFolder(".var/app/org.example.Other/cache/other");

    // Fifteen stores are expected, in any order: three for epiphany, two each for the web
    // application, the Flatpak, luakit, surf and the snap, and one each for liferea and
    // com.example.tauri.
    EXPECT_EQ(descriptions(HomePaths::forHome(tree.root())),
        (std::multiset<std::string> { "webkit epiphany cache", "webkit epiphany cookies", "webkit epiphany history",
            "webkit org.gnome.Epiphany.WebApp_abc cache", "webkit org.gnome.Epiphany.WebApp_abc history",
            "webkit org.gnome.Epiphany epiphany cache", "webkit org.gnome.Epiphany epiphany cookies",
            "webkit luakit cookies", "webkit luakit history", "webkit surf cache", "webkit surf cookies",
            "webkit liferea cache", "webkit com.example.tauri cache", "webkit snap epiphany epiphany cache",
            "webkit snap epiphany epiphany cookies" }));
}

// A snap that leaves XDG_CACHE_HOME alone keeps its cache in the revision
// folder `current` links to, beside its data; one that moves it keeps it in
// `common`. Both are looked into, and the entries of each are listed.
TEST(WebKitDiscovery, SnapCachesUnderCurrentAndCommon)
{
    TempTree tree;
    const std::vector<writer::Cookie> cookie { { "c", "v", "127.0.0.1", "/", kStored } };
    tree.makeFolder("snap/epiphany/12");
    ASSERT_EQ(::symlink("12", tree.path("snap/epiphany/current").c_str()), 0);
    writer::writeCookieDatabase(tree.path("snap/epiphany/12/.local/share/epiphany/cookies.sqlite"), cookie);
    cacheFor(tree, "snap/epiphany/12/.cache/epiphany");
    tree.makeFolder("snap/liferea/3");
    ASSERT_EQ(::symlink("3", tree.path("snap/liferea/current").c_str()), 0);
    cacheFor(tree, "snap/liferea/3/.cache/liferea");
    // Liferea gets a cache in both places. The two share one description, so the expected set
    // names it twice, and losing either cache would show.
    cacheFor(tree, "snap/liferea/common/.cache/liferea");

    const quillet::urlcache::HomeContext home(HomePaths::forHome(tree.root()), ::geteuid());
    std::multiset<std::string> found;
    // The sources themselves are needed here to open their cursors, so descriptions(), which
    // returns just the strings, won't do.
    for (const auto &source : quillet::urlcache::discoverSources(home)) {
        found.insert(source->description());
        // The cookie source is passed over because its entries don't carry the URL that cacheFor()
        // writes.
        if (source->description().ends_with(" cache")) {
            std::unique_ptr<quillet::urlcache::EntryCursor> cursor = source->openCursor();
            quillet::urlcache::CacheEntry entry;
            // The cursor is tested for null before next() is called on it. A failed ASSERT_TRUE
            // leaves the test at once, so the URL below is compared only after next() has filled
            // the entry.
            ASSERT_TRUE(cursor && cursor->next(entry)) << source->description();
            EXPECT_EQ(entry.url, "http://127.0.0.1/") << source->description();
        }
    }
    EXPECT_EQ(found,
        (std::multiset<std::string> { "webkit snap epiphany epiphany cache", "webkit snap epiphany epiphany cookies",
            "webkit snap liferea liferea cache", "webkit snap liferea liferea cache" }));
}

TEST(WebKitDiscovery, XdgFoldersAreHonoured)
{
    TempTree tree;
    cacheFor(tree, "xdg-cache/epiphany");
    writer::writeCookieDatabase(tree.path("xdg-data/epiphany/cookies.sqlite"), { { "c", "v", "h", "/", kStored } });
    // The home is a sibling of xdg-cache and xdg-data, not their parent, so the stores can't be
    // reached through its default folders. The two fields are replaced after forHome() has filled
    // in the paths, and finding both stores shows that the replaced values are the ones searched.
    HomePaths paths = HomePaths::forHome(tree.path("home"));
    paths.cacheHome = tree.path("xdg-cache");
    paths.dataHome = tree.path("xdg-data");
    EXPECT_EQ(descriptions(paths), (std::multiset<std::string> { "webkit epiphany cache", "webkit epiphany cookies" }));
}

} // namespace
