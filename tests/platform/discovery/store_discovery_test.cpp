// Where the stores of both engines are found: snap and flatpak installs,
// channels and forks, mail, Electron and QtWebEngine applications; each store
// once; a crafted home that tries to lead discovery astray or out of the home;
// and the in-use rule of applications that keep no lock file.

#include <api_walk.h>
#include <chromium_fixture.h>
#include <file_holder.h>
#include <quillet/host/own_home.h>
#include <temp_home.h>
#include <tree_digest.h>

#include <last_error.h>
#include <urlcache/chromium/chromium_profiles.h>
#include <urlcache/discovery/discovery_context.h>
#include <urlcache/discovery/installation_bases.h>
#include <urlcache/firefox/firefox_profiles.h>
#include <urlcache/store/source_discovery.h>
#include <urlcache/webkit/webkit_applications.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <pwd.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace quillet::test_support;
using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;
namespace writer = quillet::writer;

namespace {

// One thing to make under the home. `what`: "db" an SQLite file, "cache" a
// simple-cache folder, "dir", "file:<text>", "link:<target>".
struct Item {
    // Written without a leading slash, since make() puts one between the home and this path.
    // Parent folders need no item of their own.
    std::string path;
    // Matched as a whole word or by its prefix. A value that fits none of them leaves only the
    // parent folders behind.
    std::string what;
};

// Makes one item, and the folders above it first. The function returns void because ASSERT_EQ
// leaves it with a bare return. A link that cannot be made therefore ends only this call: the
// failure is recorded, and the caller's loop goes on with the next item.
void make(const std::string &root, const Item &item)
{
    const std::string path = root + '/' + item.path;
    // The slash joined in above means that rfind finds one even for an item directly under the
    // home. For `snap/brave/current` this makes `snap/brave`, so a link may be listed before or
    // after the folder it points to.
    makeFolders(path.substr(0, path.rfind('/')));
    if (item.what == "db") {
        // A real SQLite file is needed because the name alone does not make a store: one layout
        // case has a `Cookies` file of plain text that must stay out of the list. The table is
        // left without rows.
        writer::SqliteFileWriter file(
            path, "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)");
    } else if (item.what == "cache") {
        // The folder `index-dir` and the file `index` together give the shape of a simple cache on
        // disk. No entry files are added, so a cache counts as found even when it holds nothing.
        makeFolders(path + "/index-dir");
        writer::writeFile(path + "/index", writer::fakeIndexFile());
    } else if (item.what == "dir") {
        makeFolders(path);
    } else if (item.what.starts_with("file:")) {
        // The prefix `file:` is five characters long, so the rest is the text. A bare `file:`
        // gives an empty file, which the surf cases use for cookies.txt.
        writer::writeFile(path, item.what.substr(5));
    } else if (item.what.starts_with("link:")) {
        // The target goes into the link as written, and the system reads a relative one from the
        // folder that holds the link: `link:77` at `snap/brave/current` leads to `snap/brave/77`.
        // symlink() does not look for the target, so loops and links to nothing can be made, but
        // it fails if something already stands at the path.
        ASSERT_EQ(::symlink(item.what.substr(5).c_str(), path.c_str()), 0) << path;
    }
}

// Shortens a path to the part below `root`, so that expected lines do not depend on where the
// temporary home lies.
std::string relativeTo(const std::string &path, const std::string &root)
{
    // A part that was not found stays an empty field. The bars around it remain, and its position
    // in the line tells which part is missing.
    if (path.empty())
        return {};
    // The slash is part of the prefix, so a sibling folder does not pass: with root `/tmp/h`,
    // `/tmp/h/.config/x` gives `.config/x`, but `/tmp/h2/x` gives `!/tmp/h2/x`. No expected line
    // contains such a mark, so a store found outside the home fails the comparison and shows its
    // full path.
    return path.starts_with(root + "/") ? path.substr(root.size() + 1) : "!" + path;
}

// Every store the engines find, one line each, paths relative to the home.
std::vector<std::string> storesUnder(const HomePaths &paths)
{
    const std::string &home = paths.home;
    // The three searches below share this one context. Giving each its own would break the case in
    // which two engines reach the same folder, because a folder taken by one must be refused to
    // the next. For the same reason the order matters: Chromium comes first, then Firefox, then
    // WebKit.
    DiscoveryContext context(HomeContext(paths, ::geteuid()));
    std::vector<std::string> lines;
    for (const ChromiumProfile &p : findChromiumProfiles(context)) {
        // The fields are label, cache, cookies, history and the application's own history, with
        // `held` added when the profile names folders to watch for open files. `C chromium
        // Default||.config/chromium/Default/Cookies||` thus has cookies and nothing else. In the
        // expected lists `held` stands on the applications found by their files, not on the known
        // browsers.
        lines.push_back("C " + p.label() + '|' + relativeTo(p.cacheDir, home) + '|' + relativeTo(p.cookiesPath, home)
            + '|' + relativeTo(p.historyPath, home) + '|' + relativeTo(p.appHistoryPath, home)
            + (p.heldFolders.empty() ? "" : "|held"));
    }
    for (const firefox::FirefoxProfile &p : firefox::findFirefoxProfiles(context)) {
        // The installation already carries its package, so a snap reads `F snap firefox firefox
        // default`, and a native one has no prefix at all. The cache folder is worked out from the
        // profile rather than looked up: the expected lines name a `cache2` folder that none of
        // the cases creates.
        lines.push_back("F " + (p.installation.empty() ? "" : p.installation + ' ') + p.application + ' ' + p.name + '|'
            + relativeTo(p.profileDir, home) + '|' + relativeTo(p.cacheDir, home));
    }
    for (const webkit::WebKitApplication &a : webkit::findWebKitApplications(context)) {
        // An application can have several cache folders. They share one field, separated by
        // commas, so that the number of bars in the line stays the same.
        std::string caches;
        for (const std::string &cache : a.caches)
            caches += (caches.empty() ? "" : ",") + relativeTo(cache, home);
        // The fields after the caches are cookie database, cookie text file, Epiphany history and
        // luakit history. In `W snap surf surf|||snap/surf/4/.surf/cookies.txt||` the caches and
        // the database are empty and the text file is the only store.
        lines.push_back("W " + a.name + '|' + caches + '|' + relativeTo(a.cookieDatabase, home) + '|'
            + relativeTo(a.cookieText, home) + '|' + relativeTo(a.epiphanyHistory, home) + '|'
            + relativeTo(a.luakitHistory, home));
    }
    // The order in which stores are found is not part of what is tested. Duplicates are kept on
    // purpose: a store listed twice gives two equal lines and fails the comparison.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives the item text for a profiles.ini with a single profile, ready to be used as the `what` of
// an Item.
std::string ini(const std::string &name, const std::string &path)
{
    // With IsRelative=1 the path counts from the folder that holds profiles.ini. In
    // `.mozilla/firefox`, the path `../../.config/mozilla/firefox/s.shared` climbs to the home and
    // comes down in the other Firefox folder.
    return "file:[Profile0]\nName=" + name + "\nIsRelative=1\nPath=" + path + "\n";
}

// One home and the lines it must give. Layouts and Origins both use this type, but their expected
// lines have different formats, so a case fits only the suite it is written for.
struct LayoutCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must be unique within its suite.
    const char *name;
    // Made in this order. An item whose path runs through a link needs that link to be made
    // earlier.
    std::vector<Item> items;
    // The complete list: a line too many fails as surely as one too few. The tests sort it before
    // comparing, so new lines can be added wherever they read best.
    std::vector<std::string> expected; // sorted
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// LayoutCase. Without it, a failing case would be shown as a dump of the struct's bytes instead of
// its name.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class Layouts : public ::testing::TestWithParam<LayoutCase> { };

// Makes the case's items under a new home and gives its real path.
std::string makeHome(const QTemporaryDir &dir, const LayoutCase &c)
{
    // The real path is needed because relativeTo() compares text. If the temporary folder were
    // itself reached through a link, stores reported by their real paths would all look as if they
    // lay outside the home.
    const std::string home = realPathOf(dir.path().toStdString());
    for (const Item &item : c.items)
        make(home, item);
    return home;
}

// Takes the list by value, so the case's own copy, which GetParam() gives only as const, stays as
// it is.
std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_P(Layouts, GiveTheirStores)
{
    // Must outlive the search: QTemporaryDir removes the folder and its content when it goes out
    // of scope.
    QTemporaryDir dir;
    const std::string home = makeHome(dir, GetParam());
    // Both sides are in plain byte order, so the vectors are equal only if they hold the same
    // lines the same number of times.
    EXPECT_EQ(storesUnder(HomePaths::forHome(home)), sorted(GetParam().expected));
}

// Expected paths are resolved ones: `snap/brave/current` points to `77`, and the store is listed
// under `snap/brave/77`. Some items must stay out of the list: a plain-text `Cookies`, an empty
// partition, an empty QtWebEngine profile and a firefoxpwa profile folder with nothing in it. The
// cases with links and repeated folders pass only if the second way to a store adds no line. Where
// two profiles.ini files name `s.shared`, the one under `.config/mozilla` keeps it, so the profile
// is called `a` and not `b`.
INSTANTIATE_TEST_SUITE_P(Discovery, Layouts,
    ::testing::Values(
        LayoutCase { "snap_and_flatpak_browsers",
            {
                { "snap/firefox/common/.mozilla/firefox/profiles.ini", ini("default", "ab.default") },
                { "snap/firefox/common/.mozilla/firefox/ab.default", "dir" },
                { "snap/firefox/123", "dir" },
                { "snap/firefox/current", "link:123" },
                { "snap/chromium/common/chromium/Default/Cookies", "db" },
                { "snap/chromium/common/.cache/chromium/Default/Cache/Cache_Data", "cache" },
                { "snap/chromium/2345", "dir" },
                { "snap/chromium/current", "link:2345" },
                { "snap/brave/77/.config/BraveSoftware/Brave-Browser/Default/History", "db" },
                { "snap/brave/current", "link:77" },
                { "snap/brave/common/.cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data", "cache" },
                { "snap/opera/9/.config/opera/Cookies", "db" },
                { "snap/opera/current", "link:9" },
                { "snap/opera/common/.cache/opera/Cache/Cache_Data", "cache" },
                { ".var/app/org.chromium.Chromium/config/chromium/Default/Cookies", "db" },
                { ".var/app/org.chromium.Chromium/cache/chromium/Default/Cache/Cache_Data", "cache" },
                { ".var/app/com.google.Chrome/config/google-chrome-unstable/Profile 1/Cookies", "db" },
                { ".var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini", ini("old", "x.old") },
                { ".var/app/org.mozilla.firefox/.mozilla/firefox/x.old", "dir" },
                { ".var/app/org.mozilla.firefox/config/mozilla/firefox/profiles.ini", ini("new", "y.new") },
                { ".var/app/org.mozilla.firefox/config/mozilla/firefox/y.new", "dir" },
                { ".var/app/org.mozilla.Thunderbird/.thunderbird/profiles.ini", ini("tb", "t.default") },
                { ".var/app/org.mozilla.Thunderbird/.thunderbird/t.default", "dir" },
            },
            {
                "C snap chromium chromium Default|snap/chromium/common/.cache/chromium/Default/Cache/Cache_Data|"
                "snap/chromium/common/chromium/Default/Cookies||",
                "C snap brave BraveSoftware/Brave-Browser Default|"
                "snap/brave/common/.cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data||"
                "snap/brave/77/.config/BraveSoftware/Brave-Browser/Default/History|",
                "C snap opera opera|snap/opera/common/.cache/opera/Cache/Cache_Data|"
                "snap/opera/9/.config/opera/Cookies||",
                "C flatpak org.chromium.Chromium chromium Default|"
                ".var/app/org.chromium.Chromium/cache/chromium/Default/Cache/Cache_Data|"
                ".var/app/org.chromium.Chromium/config/chromium/Default/Cookies||",
                "C flatpak com.google.Chrome google-chrome-unstable Profile 1||"
                ".var/app/com.google.Chrome/config/google-chrome-unstable/Profile 1/Cookies||",
                "F snap firefox firefox default|snap/firefox/common/.mozilla/firefox/ab.default|"
                "snap/firefox/common/.cache/mozilla/firefox/ab.default/cache2",
                "F flatpak org.mozilla.firefox firefox new|"
                ".var/app/org.mozilla.firefox/config/mozilla/firefox/y.new|"
                ".var/app/org.mozilla.firefox/cache/mozilla/firefox/y.new/cache2",
                "F flatpak org.mozilla.firefox firefox old|.var/app/org.mozilla.firefox/.mozilla/firefox/x.old|"
                ".var/app/org.mozilla.firefox/cache/mozilla/firefox/x.old/cache2",
                "F flatpak org.mozilla.Thunderbird thunderbird tb|"
                ".var/app/org.mozilla.Thunderbird/.thunderbird/t.default|"
                ".var/app/org.mozilla.Thunderbird/cache/thunderbird/t.default/cache2",
            } },
        LayoutCase { "channels_forks_and_mail",
            {
                { ".config/google-chrome-beta/Default/Cookies", "db" },
                { ".config/opera/Cookies", "db" },
                { ".cache/opera/Cache/Cache_Data", "cache" },
                { ".config/opera-developer/Default/Cookies", "db" },
                { ".config/yandex-browser/Default/History", "db" },
                { ".config/thorium/Default/Cookies", "db" },
                { ".config/naver-whale/Default/Cookies", "db" },
                { ".thunderbird/profiles.ini", ini("tb", "t.default-default") },
                { ".thunderbird/t.default-default", "dir" },
                { ".librewolf/profiles.ini", ini("lw", "l.default") },
                { ".librewolf/l.default", "dir" },
                { ".config/librewolf/librewolf/profiles.ini", ini("lwx", "m.default") },
                { ".config/librewolf/librewolf/m.default", "dir" },
                { ".waterfox/profiles.ini", ini("wf", "w.default") },
                { ".waterfox/w.default", "dir" },
                { ".floorp/profiles.ini", ini("fl", "f.default") },
                { ".floorp/f.default", "dir" },
                { ".zen/profiles.ini", ini("zn", "z.default") },
                { ".zen/z.default", "dir" },
                { ".moonchild productions/pale moon/profiles.ini", ini("pm", "p.default") },
                { ".moonchild productions/pale moon/p.default", "dir" },
                { ".mozilla/seamonkey/profiles.ini", ini("sm", "s.default") },
                { ".mozilla/seamonkey/s.default", "dir" },
                { ".local/share/firefoxpwa/profiles/01HX/places.sqlite", "db" },
                { ".local/share/firefoxpwa/profiles/02EMPTY", "dir" },
            },
            {
                "C google-chrome-beta Default||.config/google-chrome-beta/Default/Cookies||",
                "C opera|.cache/opera/Cache/Cache_Data|.config/opera/Cookies||",
                "C opera-developer Default||.config/opera-developer/Default/Cookies||",
                "C yandex-browser Default|||.config/yandex-browser/Default/History|",
                "C thorium Default||.config/thorium/Default/Cookies||",
                "C naver-whale Default||.config/naver-whale/Default/Cookies||",
                "F thunderbird tb|.thunderbird/t.default-default|.cache/thunderbird/t.default-default/cache2",
                "F librewolf lw|.librewolf/l.default|.cache/librewolf/l.default/cache2",
                "F librewolf lwx|.config/librewolf/librewolf/m.default|"
                ".cache/librewolf/librewolf/m.default/cache2",
                "F waterfox wf|.waterfox/w.default|.cache/waterfox/w.default/cache2",
                "F floorp fl|.floorp/f.default|.cache/floorp/f.default/cache2",
                "F zen zn|.zen/z.default|.cache/zen/z.default/cache2",
                "F pale moon pm|.moonchild productions/pale moon/p.default|"
                ".cache/moonchild productions/pale moon/p.default/cache2",
                "F seamonkey sm|.mozilla/seamonkey/s.default|.cache/mozilla/seamonkey/s.default/cache2",
                "F firefoxpwa 01HX|.local/share/firefoxpwa/profiles/01HX|"
                ".local/share/firefoxpwa/profiles/01HX/cache2",
            } },
        LayoutCase { "applications_found_by_their_files",
            {
                { ".config/Code/Cookies", "db" },
                { ".config/Code/Cache/Cache_Data", "cache" },
                { ".config/Code/Partitions/work/Cookies", "db" },
                { ".config/Code/Partitions/empty", "dir" },
                { ".config/NotAStore/Cookies", "file:name=value" },
                { ".config/Other/settings.json", "file:{}" },
                { ".config/MyBrowser/Local State", "file:{}" },
                { ".config/MyBrowser/Default/Cookies", "db" },
                { ".cache/MyBrowser/Default/Cache/Cache_Data", "cache" },
                { ".local/share/konqueror/QtWebEngine/Default/Cookies", "db" },
                { ".cache/konqueror/QtWebEngine/Default/Cache", "cache" },
                { ".local/share/Org/App/QtWebEngine/Default/Cookies", "db" },
                { ".cache/Org/App/QtWebEngine/Default/Cache/Cache_Data", "cache" },
                { ".local/share/Org/Empty/QtWebEngine/Default", "dir" },
                { ".local/share/qutebrowser/webengine/Cookies", "db" },
                { ".local/share/qutebrowser/history.sqlite", "db" },
                { ".cache/qutebrowser/webengine/Cache", "cache" },
                { ".config/falkon/profiles/default/Cookies", "db" },
                { ".config/falkon/profiles/default/browsedata.db", "db" },
                { ".cache/falkon/default/Cache", "cache" },
                { "snap/discord/5/.config/discord/Cookies", "db" },
                { "snap/discord/current", "link:5" },
                { ".var/app/com.slack.Slack/config/Slack/Cache/Cache_Data", "cache" },
            },
            {
                "C Code|.config/Code/Cache/Cache_Data|.config/Code/Cookies|||held",
                "C Code Partitions/work||.config/Code/Partitions/work/Cookies|||held",
                "C MyBrowser Default|.cache/MyBrowser/Default/Cache/Cache_Data|"
                ".config/MyBrowser/Default/Cookies|||held",
                "C konqueror/QtWebEngine Default|.cache/konqueror/QtWebEngine/Default/Cache|"
                ".local/share/konqueror/QtWebEngine/Default/Cookies|||held",
                "C Org/App/QtWebEngine Default|.cache/Org/App/QtWebEngine/Default/Cache/Cache_Data|"
                ".local/share/Org/App/QtWebEngine/Default/Cookies|||held",
                "C qutebrowser webengine|.cache/qutebrowser/webengine/Cache|"
                ".local/share/qutebrowser/webengine/Cookies||.local/share/qutebrowser/history.sqlite|held",
                "C falkon default|.cache/falkon/default/Cache|.config/falkon/profiles/default/Cookies||"
                ".config/falkon/profiles/default/browsedata.db|held",
                "C snap discord discord||snap/discord/5/.config/discord/Cookies|||held",
                "C flatpak com.slack.Slack Slack|.var/app/com.slack.Slack/config/Slack/Cache/Cache_Data||||held",
            } },
        LayoutCase { "the_same_store_reached_twice_is_listed_once",
            {
                { ".config/chromium/Default/Cookies", "db" },
                { ".config/google-chrome", "link:chromium" },
                { ".config/Code/Cookies", "db" },
                { ".config/CodeAgain", "link:Code" },
                { ".config/mozilla/firefox/profiles.ini", ini("a", "s.shared") },
                { ".config/mozilla/firefox/s.shared", "dir" },
                { ".mozilla/firefox/profiles.ini", ini("b", "../../.config/mozilla/firefox/s.shared") },
            },
            {
                "C chromium Default||.config/chromium/Default/Cookies||",
                "C Code||.config/Code/Cookies|||held",
                "F firefox a|.config/mozilla/firefox/s.shared|.cache/mozilla/firefox/s.shared/cache2",
            } },
        // One admission serves every engine: a folder one engine was given
        // is no other's, whatever link leads the second one there.
        LayoutCase { "a_store_reached_by_two_engines_is_listed_once",
            {
                { ".config/chromium/Default/Cookies", "db" },
                { ".local/share/lure/WebKitCache", "link:../../../.config/chromium/Default" },
                { ".config/mozilla/firefox/profiles.ini", ini("x", "x.default") },
                { ".config/mozilla/firefox/x.default", "dir" },
                { ".cache/bait/WebKitCache", "link:../../.config/mozilla/firefox/x.default" },
            },
            {
                "C chromium Default||.config/chromium/Default/Cookies||",
                "F firefox x|.config/mozilla/firefox/x.default|.cache/mozilla/firefox/x.default/cache2",
            } },
        LayoutCase { "webkit_applications_in_snaps",
            {
                { "snap/epiphany/31", "dir" },
                { "snap/epiphany/current", "link:31" },
                { "snap/epiphany/31/.local/share/epiphany/cookies.sqlite", "db" },
                { "snap/epiphany/31/.local/share/epiphany/ephy-history.db", "db" },
                { "snap/epiphany/common/.cache/epiphany/WebKitCache", "dir" },
                { "snap/luakit/common/.local/share/luakit/cookies.db", "db" },
                { "snap/luakit/common/.local/share/luakit/history.db", "db" },
                { "snap/surf/4/.surf/cookies.txt", "file:" },
                { "snap/surf/current", "link:4" },
            },
            {
                "W snap epiphany epiphany|snap/epiphany/common/.cache/epiphany/WebKitCache|"
                "snap/epiphany/31/.local/share/epiphany/cookies.sqlite||"
                "snap/epiphany/31/.local/share/epiphany/ephy-history.db|",
                "W snap luakit luakit||snap/luakit/common/.local/share/luakit/cookies.db|||"
                "snap/luakit/common/.local/share/luakit/history.db",
                "W snap surf surf|||snap/surf/4/.surf/cookies.txt||",
            } },
        LayoutCase { "a_flatpak_whose_folders_lead_back_home_adds_nothing",
            {
                { ".cache/epiphany/WebKitCache", "dir" },
                { ".local/share/epiphany/cookies.sqlite", "db" },
                { ".local/share/epiphany/ephy-history.db", "db" },
                { ".var/app/org.gnome.Epiphany/cache", "link:../../../.cache" },
                { ".var/app/org.gnome.Epiphany/data", "link:../../../.local/share" },
                { ".config/chromium/Default/Cookies", "db" },
                { ".var/app/org.chromium.Chromium/config", "link:../../../.config" },
                { ".var/app/org.chromium.Chromium/cache", "link:../../../.cache" },
            },
            {
                "W epiphany|.cache/epiphany/WebKitCache|.local/share/epiphany/cookies.sqlite||"
                ".local/share/epiphany/ephy-history.db|",
                "C chromium Default||.config/chromium/Default/Cookies||",
            } }),
    [](const ::testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.name); });

// Every source discovery makes, one line each: its origin's parts.
std::vector<std::string> originsUnder(const std::string &home)
{
    std::vector<std::string> lines;
    // Goes through discoverSources(), which covers all engines in one call, rather than through
    // the separate searches that storesUnder() uses.
    for (const auto &source : discoverSources(HomeContext(HomePaths::forHome(home), ::geteuid()))) {
        const SourceOrigin &o = source->origin();
        // Six parts with five bars between them. `chromium|native||Opera||cookies` has no package,
        // because the installation is native, and no profile, because Opera keeps its stores
        // directly in its own folder. The engine is the family: Thunderbird's lines begin with
        // `firefox`.
        lines.push_back(o.engine + '|' + std::string(installationName(o.installation)) + '|' + o.package + '|'
            + o.application + '|' + o.profile + '|' + o.store);
    }
    std::sort(lines.begin(), lines.end());
    // Sources with the same six parts count as one line here, so this suite checks which origins
    // occur and not how often. unique() removes only neighbours, which is why the sort has to come
    // first.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// A suite of its own, so that its cases run through originsUnder() and not through storesUnder().
class Origins : public ::testing::TestWithParam<LayoutCase> { };

// The parts come from where discovery found the store, never from a text:
// the application by the name its users know, the installation with its package.
TEST_P(Origins, NameTheApplicationInstallationProfileAndStore)
{
    QTemporaryDir dir;
    const std::string home = makeHome(dir, GetParam());
    EXPECT_EQ(originsUnder(home), sorted(GetParam().expected));
}

// Folder names turn into the names users know: `Code` gives Visual Studio Code, while an
// application without such a name, `SomeTool`, keeps its folder's. `Org/App/QtWebEngine` gives
// App. The Firefox profile without a Name line goes by its folder, `n.noname`. An empty Firefox
// profile folder still gives cache, cookies and history, whereas a Chromium profile gives a line
// only for the stores the case made.
INSTANTIATE_TEST_SUITE_P(Discovery, Origins,
    ::testing::Values(
        LayoutCase { "browsers_in_every_installation",
            {
                { ".config/chromium/Default/Cookies", "db" },
                { "snap/chromium/common/chromium/Default/Cookies", "db" },
                { "snap/chromium/2345", "dir" },
                { "snap/chromium/current", "link:2345" },
                { ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Cookies", "db" },
                { ".var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data", "cache" },
                { ".config/opera/Cookies", "db" },
                { ".var/app/org.mozilla.Thunderbird/.thunderbird/profiles.ini", ini("tb", "t.default") },
                { ".var/app/org.mozilla.Thunderbird/.thunderbird/t.default", "dir" },
                { ".config/mozilla/firefox/profiles.ini", "file:[Profile0]\nIsRelative=1\nPath=n.noname\n" },
                { ".config/mozilla/firefox/n.noname", "dir" },
            },
            {
                "chromium|native||Chromium|Default|cookies",
                "chromium|snap|chromium|Chromium|Default|cookies",
                "chromium|flatpak|com.brave.Browser|Brave|Default|cache",
                "chromium|flatpak|com.brave.Browser|Brave|Default|cookies",
                "chromium|native||Opera||cookies",
                "firefox|flatpak|org.mozilla.Thunderbird|Thunderbird|tb|cache",
                "firefox|flatpak|org.mozilla.Thunderbird|Thunderbird|tb|cookies",
                "firefox|flatpak|org.mozilla.Thunderbird|Thunderbird|tb|history",
                "firefox|native||Firefox|n.noname|cache",
                "firefox|native||Firefox|n.noname|cookies",
                "firefox|native||Firefox|n.noname|history",
            } },
        LayoutCase { "applications_that_embed_an_engine",
            {
                { ".config/Code/Cookies", "db" },
                { ".config/Code/Partitions/work/Cookies", "db" },
                { ".local/share/Org/App/QtWebEngine/Default/Cookies", "db" },
                { ".local/share/qutebrowser/webengine/Cookies", "db" },
                { ".config/falkon/profiles/default/Cookies", "db" },
                { "snap/discord/5/.config/discord/Cookies", "db" },
                { "snap/discord/current", "link:5" },
                { ".config/SomeTool/Cookies", "db" },
            },
            {
                "chromium|native||Visual Studio Code||cookies",
                "chromium|native||Visual Studio Code|Partitions/work|cookies",
                "chromium|native||App|Default|cookies",
                "chromium|native||qutebrowser|webengine|cookies",
                "chromium|native||Falkon|default|cookies",
                "chromium|snap|discord|Discord||cookies",
                "chromium|native||SomeTool||cookies",
            } },
        LayoutCase { "webkit_applications",
            {
                { ".local/share/epiphany/cookies.sqlite", "db" },
                { ".local/share/org.gnome.Epiphany.WebApp_1a2b/cookies.sqlite", "db" },
                { ".var/app/org.gnome.Epiphany/data/epiphany/ephy-history.db", "db" },
                { "snap/luakit/common/.local/share/luakit/cookies.db", "db" },
                { ".surf/cookies.txt", "file:" },
            },
            {
                "webkit|native||GNOME Web||cookies",
                "webkit|native||GNOME Web app 1a2b||cookies",
                "webkit|flatpak|org.gnome.Epiphany|GNOME Web||history",
                "webkit|snap|luakit|luakit||cookies",
                "webkit|native||surf||cookies",
            } }),
    [](const ::testing::TestParamInfo<LayoutCase> &param) { return std::string(param.param.name); });

// The parameterized tests run under the suite name `Discovery/Origins`, so this plain test can use
// `Origins` although it does not use the fixture of that name.
TEST(Origins, SummaryReadsAsTheTooltipShowsIt)
{
    SourceOrigin origin;
    origin.engine = "chromium";
    origin.installation = Installation::Flatpak;
    origin.package = "com.brave.Browser";
    origin.application = "Brave";
    origin.profile = "Default";
    origin.store = "cookies";
    // The installation is shown in parentheses after the application. The package is set above but
    // does not appear in the text.
    EXPECT_EQ(origin.summary(), "Brave (Flatpak) \u00b7 Default \u00b7 cookies");
    origin.installation = Installation::Native;
    origin.profile.clear();
    // A native installation adds nothing, and an empty profile drops out together with its
    // separator, so no two dots stand side by side.
    EXPECT_EQ(origin.summary(), "Brave \u00b7 cookies");
    EXPECT_FALSE(SourceOrigin().isKnown());
}

// Deletes through the public call, as a program using the API would. On false the reason is in
// plat::GetLastError(), which should be read before any other call can change it.
bool deleteEntry(const std::string &url)
{
    return plat::DeleteUrlCacheEntry(url.c_str()) != plat::FALSE;
}

void writeCookie(const std::string &path, const std::string &host, const std::string &name)
{
    // A local object, so its destructor has run before the caller goes on. The tests that follow
    // depend on which files are open, and the writer must not be among those holding them.
    writer::CookiesWriter cookies(path);
    writer::CookieRow row;
    row.host = host;
    row.name = name;
    row.value = "v";
    row.creation = kFixtureTime1601;
    ASSERT_TRUE(cookies.add(row));
}

// Gives `path` and everything below it to the user nobody.
void giveToNobody(const std::string &path)
{
    const passwd *nobody = ::getpwnam("nobody");
    // getpwnam() gives null when the system has no such user. Stopping here keeps the lines below
    // from reading through a null pointer.
    ASSERT_NE(nobody, nullptr);
    // The iterator does not enter folders through links, and lchown() changes a link itself rather
    // than its target, so nothing beyond `path` changes hands.
    for (const auto &item : std::filesystem::recursive_directory_iterator(path))
        ASSERT_EQ(::lchown(item.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << item.path();
    // The iterator gives only what lies below `path`, so the folder itself needs a call of its
    // own.
    ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

// A home built to lead discovery astray: loops of links, thousands of
// folders, an unreadable folder, links and profiles.ini paths that lead out
// of the home to another user's files, profiles.ini files that name each
// other's folders.
TEST(BadHome, DiscoveryEndsListsWhatIsRealAndNeverLeavesTheHome)
{
    // Only root may give files away. It also makes the test stricter: file permissions do not stop
    // root, so nothing but discovery's own rules keeps the outside folder untouched.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the outside folder to another user needs root";
    TempHome temp;
    const std::string home = temp.path();
    QTemporaryDir outsideDir;
    // Resolved so that it can be compared as text with the file names in the listing further down.
    const std::string outside = realPathOf(outsideDir.path().toStdString());
    makeFolders(outside + "/store");
    // A genuine cookie database with a known row. If a link were followed out of the home, this
    // row would appear in the listing and could be deleted by its address.
    writeCookie(outside + "/store/Cookies", "outside.example", "evil");
    makeFolders(outside + "/profile");
    giveToNobody(outside);
    // Taken after the change of owner, so that the comparison at the end covers only what
    // discovery, listing and deleting do.
    const auto outsideBefore = treeDigest(outside);

    // Several links lead back to a folder above themselves: `.config/up` to the home,
    // `snap/loopy/common` to `snap/loopy`. The profile `up` climbs eight steps, and since steps
    // beyond the root stay at the root, it then descends to the outside folder. The profile
    // `other` names the same folder as `real` and must add no second line. The Chromium profile is
    // real, but its `Cookies` leads outside, so it is expected with all its fields empty.
    const std::vector<Item> items = {
        { ".config/Real/Cookies", "db" },
        { ".config/loop", "link:loop" },
        { ".config/a", "link:b" },
        { ".config/b", "link:a" },
        { ".config/up", "link:.." },
        { ".config/Evil", "link:" + outside + "/store" },
        { ".config/chromium/Default/Preferences", "file:{}" },
        { ".config/chromium/Default/Cookies", "link:" + outside + "/store/Cookies" },
        { ".config/chromium/Profile 1", "link:/" },
        { ".local/share/deep/QtWebEngine", "link:.." },
        { ".local/share/far/QtWebEngine", "link:" + outside },
        { "snap/loopy/current", "link:current" },
        { "snap/loopy/common", "link:../loopy" },
        { ".var/app/x.y.Z/config", "link:../x.y.Z" },
        { ".var/app/x.y.Z/.mozilla", "link:/" },
        { ".mozilla/firefox/profiles.ini",
            "file:[Profile0]\nName=abs\nIsRelative=0\nPath=" + outside
                + "/profile\n\n"
                  "[Profile1]\nName=up\nIsRelative=1\nPath=../../../../../../../.."
                + outside
                + "/profile\n\n"
                  "[Profile2]\nName=other\nIsRelative=1\nPath=../../.config/mozilla/firefox/p.real\n\n"
                  "[Profile3]\nName=root\nIsRelative=0\nPath=/\n" },
        { ".config/mozilla/firefox/profiles.ini",
            "file:[Profile0]\nName=real\nIsRelative=1\nPath=p.real\n\n"
            "[Profile1]\nName=back\nIsRelative=1\nPath=../../../.mozilla/firefox/p.real\n" },
        { ".config/mozilla/firefox/p.real", "dir" },
        { ".config/locked/Cookies", "db" },
    };
    for (const Item &item : items)
        make(home, item);
    // These folders, and the thousand flatpak ones after them, are empty. They make the search
    // long without adding a line to the expected list.
    for (int i = 0; i < 2000; ++i)
        makeFolders(home + "/.config/app" + std::to_string(i));
    for (int i = 0; i < 1000; ++i)
        makeFolders(home + "/.var/app/org.example.App" + std::to_string(i));
    ::chmod((home + "/.config/locked").c_str(), 0);

    // Taken while `locked` still has mode 0, since the mode is given back right afterwards.
    const std::vector<std::string> found = storesUnder(HomePaths::forHome(home));
    ::chmod((home + "/.config/locked").c_str(), 0700);

    // The root user reads the unreadable folder all the same.
    std::vector<std::string> expected = { "C Real||.config/Real/Cookies|||held", "C chromium Default||||",
        "F firefox real|.config/mozilla/firefox/p.real|"
        ".cache/mozilla/firefox/p.real/cache2" };
    if (::geteuid() == 0)
        expected.push_back("C locked||.config/locked/Cookies|||held");
    std::sort(expected.begin(), expected.end());
    // Compares the whole list, so any bait that was followed shows up as an extra line.
    EXPECT_EQ(found, expected);

    // Nothing of another user's outside the home is listed, so nothing there can be deleted.
    for (const ListedEntry &entry : listUrlCache())
        EXPECT_FALSE(entry.localFileName.starts_with(outside)) << entry.localFileName;
    // The address is correct for the row in the outside database. It must fail because no store in
    // this home holds that cookie.
    EXPECT_FALSE(deleteEntry("Cookie:evil@outside.example/"));
    EXPECT_EQ(treeDigest(outside), outsideBefore);
}

// An Electron application keeps no browser lock: it is running while it
// holds its files open, and nothing in its store is changed meanwhile.
TEST(LocklessStore, IsNeverChangedWhileAnotherProcessHoldsItsFiles)
{
    TempHome home;
    // The application's user-data folder. The entries to delete lie in a partition below it, while
    // the file held open further down lies beside that partition.
    const std::string app = home.path() + "/.config/SomeChat";
    ChromiumProfileFixture partition(home.path() + "/.config", home.path() + "/.cache", "SomeChat", "Partitions/main");
    writeCookie(partition.cookiesPath(), "127.0.0.1", "session");
    const std::string page = "http://127.0.0.1:8080/app.js";
    // The key carries two site addresses before the page's own. The checks below look the entry up
    // by the page address alone, so the listing has to take it out of the key.
    partition.addCacheEntry(
        { "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + page, "body", { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} });
    // Both entries must be there first. Otherwise the refused deletes below could not be told from
    // deletes of something that does not exist.
    ASSERT_NE(findListed(listUrlCache(), page), nullptr);
    ASSERT_NE(findListed(listUrlCache(), "Cookie:session@127.0.0.1/"), nullptr);

    const auto before = treeDigest(home.path());
    {
        // The application holds one file of its user-data folder open.
        makeFolders(app + "/Local Storage");
        writer::writeFile(app + "/Local Storage/LOG", "log");
        // Lives until the end of this block. The deletes after the block succeed only because the
        // file is no longer held by then.
        FileHolder running(app + "/Local Storage/LOG");
        // If the file was not really opened, the deletes would go through and the failure would
        // point at the wrong place.
        ASSERT_TRUE(running.opened());
        // Taken after LOG was written, so it differs from the digest above. Only a change made by
        // the refused deletes can break the comparison after the loop.
        const auto held = treeDigest(home.path());
        // The page lies in the cache and the cookie in a database. The rule must hold for both
        // kinds of store.
        for (const std::string &address : { page, std::string("Cookie:session@127.0.0.1/") }) {
            EXPECT_FALSE(deleteEntry(address)) << address;
            // The exact code matters: it tells a store in use from an entry that was not found.
            EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION) << address;
        }
        EXPECT_EQ(treeDigest(home.path()), held);
    }
    // Once it has gone, both delete.
    EXPECT_TRUE(deleteEntry(page));
    EXPECT_TRUE(deleteEntry("Cookie:session@127.0.0.1/"));
    // Listed anew after both deletes, so the checks see what is left on disk and not an earlier
    // result.
    const auto listed = listUrlCache();
    EXPECT_EQ(findListed(listed, page), nullptr);
    EXPECT_EQ(findListed(listed, "Cookie:session@127.0.0.1/"), nullptr);
    EXPECT_NE(treeDigest(home.path()), before);
}

// Root examining a user's home asks about the processes of the home's owner:
// the user's application that holds its store open keeps it unchanged.
TEST(LocklessStore, AsRootOnAnotherUsersHomeTheOwnersProcessesCount)
{
    // Root is needed twice: to give the home away, and to be a user other than its owner when the
    // deletes are tried.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a home to another user needs root";
    TempHome home;
    ChromiumProfileFixture partition(home.path() + "/.config", home.path() + "/.cache", "SomeChat", "Partitions/main");
    writeCookie(partition.cookiesPath(), "127.0.0.1", "session");
    // Comes after the fixture and the cookie are written, so that those files belong to the new
    // owner as well.
    giveToNobody(home.path());
    // Installed only after the home has changed hands, so that whatever the store learns about the
    // owner is already the final state.
    quillet::urlcache::installUrlCacheStore(std::make_shared<quillet::urlcache::HomeStore>(quillet::host::ownHome()));
    ASSERT_NE(findListed(listUrlCache(), "Cookie:session@127.0.0.1/"), nullptr);

    const auto before = treeDigest(home.path());
    {
        // The holder runs under the owner's user id, not root's. A search limited to the caller's
        // own processes would miss it and let the delete through. This time the held file is the
        // cookie database itself.
        FileHolder running(partition.cookiesPath(), nobodyUid());
        ASSERT_TRUE(running.opened());
        EXPECT_FALSE(deleteEntry("Cookie:session@127.0.0.1/"));
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
        // The digest from before the holder started still applies, because nothing is written to
        // the home in between.
        EXPECT_EQ(treeDigest(home.path()), before);
    }
    // The same address works once the holder is gone, which shows that the open file was the
    // reason for the refusal.
    EXPECT_TRUE(deleteEntry("Cookie:session@127.0.0.1/"));
}

} // namespace
