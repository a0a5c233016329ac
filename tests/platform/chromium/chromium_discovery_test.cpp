// Finding Chromium-family profiles under a temporary home, with and without
// the XDG variables, and the browser lock.

#include <child_process.h>
#include <chromium_fixture.h>
#include <quillet/host/own_home.h>
#include <temp_home.h>

#include <urlcache/chromium/chromium_profiles.h>
#include <urlcache/chromium/singleton_lock.h>
#include <urlcache/discovery/discovery_context.h>
#include <urlcache/kit/process_liveness.h>
#include <urlcache/store/source_discovery.h>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;
using quillet::test_support::ChromiumProfileFixture;
using quillet::test_support::deadPid;
using quillet::test_support::makeFolders;
using quillet::test_support::ScopedEnvironment;
using quillet::test_support::TempHome;
namespace writer = quillet::writer;

namespace {

// Joins browser and profile name with "|" and keeps the input order, so the comparisons below
// check the order of discovery as well as its content. A browser name may itself hold a slash, as
// in "BraveSoftware/Brave-Browser|Default".
std::vector<std::string> namesOf(const std::vector<ChromiumProfile> &profiles)
{
    std::vector<std::string> names;
    for (const ChromiumProfile &p : profiles)
        names.push_back(p.browser + "|" + p.name);
    return names;
}

TEST(ChromiumDiscoveryTest, LocalStateAndProfileFoldersNameTheProfiles)
{
    TempHome home;
    ChromiumProfileFixture chromium(home.path() + "/.config", home.path() + "/.cache");
    // Shares the chromium user-data folder with the fixture above and adds a second profile to it.
    ChromiumProfileFixture second(home.path() + "/.config", home.path() + "/.cache", "chromium", "Profile 1");
    // Not yet in Local State, as on a browser's first run.
    makeFolders(home.path() + "/.config/chromium/Profile 7");
    // "Profile 7" is expected below although Local State does not list it, but "Profile x" is not:
    // without a number after "Profile", the folder name alone does not make a profile.
    makeFolders(home.path() + "/.config/chromium/Profile x");
    // Names that would leave the user-data folder, or folders that are not there, are dropped.
    chromium.writeLocalState({ "Default", "Profile 1", "../../elsewhere", "Profile 9" });
    // The browser name is a two-level path, which has to be followed under both the config and the
    // cache folder.
    ChromiumProfileFixture brave(home.path() + "/.config", home.path() + "/.cache", "BraveSoftware/Brave-Browser");

    DiscoveryContext context(quillet::host::ownHome());
    const auto profiles = findChromiumProfiles(context);
    EXPECT_EQ(namesOf(profiles),
        (std::vector<std::string> {
            "chromium|Default", "chromium|Profile 1", "chromium|Profile 7", "BraveSoftware/Brave-Browser|Default" }));
    // The cache folder repeats the profile's relative path: .config/chromium/Default pairs with
    // .cache/chromium/Default.
    EXPECT_EQ(profiles[0].cacheDir, home.path() + "/.cache/chromium/Default/Cache/Cache_Data");
    EXPECT_EQ(profiles[3].cacheDir, home.path() + "/.cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data");
}

TEST(ChromiumDiscoveryTest, WithoutLocalStateFoldersWithPreferencesAreProfiles)
{
    TempHome home;
    ChromiumProfileFixture chromium(home.path() + "/.config", home.path() + "/.cache", "google-chrome");
    // Has no Preferences file, so it must not show up as a profile.
    makeFolders(chromium.userDataDir() + "/Crash Reports");
    makeFolders(chromium.userDataDir() + "/Profile 2");
    writer::writeFile(chromium.userDataDir() + "/Profile 2/Preferences", "{}");
    // Local State exists but does not parse. That must lead to the search by Preferences files,
    // not to an empty result.
    writer::writeFile(chromium.userDataDir() + "/Local State", "{ not json");

    DiscoveryContext context(quillet::host::ownHome());
    EXPECT_EQ(namesOf(findChromiumProfiles(context)),
        (std::vector<std::string> { "google-chrome|Default", "google-chrome|Profile 2" }));
}

TEST(ChromiumDiscoveryTest, XdgFoldersAreHonoured)
{
    TempHome home;
    const std::string config = home.path() + "/cfg";
    const std::string cache = home.path() + "/cch";
    // Both variables are set before the context is built and stay in scope until the test ends, so
    // the whole search runs with them.
    ScopedEnvironment configVar("XDG_CONFIG_HOME", config.c_str());
    ScopedEnvironment cacheVar("XDG_CACHE_HOME", cache.c_str());
    // A complete profile in the default folders. Its absence from the result shows that the XDG
    // folders replace the defaults and are not searched in addition to them.
    ChromiumProfileFixture ignored(home.path() + "/.config", home.path() + "/.cache", "vivaldi");
    ChromiumProfileFixture chromium(config, cache);
    writer::writeFile(chromium.cookiesPath(), "");
    makeFolders(chromium.profileDir() + "/Network");
    writer::writeFile(chromium.profileDir() + "/Network/Cookies", "");

    DiscoveryContext context(quillet::host::ownHome());
    const auto profiles = findChromiumProfiles(context);
    // Fatal on mismatch, so profiles[0] below is not read from an empty list.
    ASSERT_EQ(namesOf(profiles), std::vector<std::string> { "chromium|Default" });
    EXPECT_EQ(profiles[0].cacheDir, cache + "/chromium/Default/Cache/Cache_Data");
    // There is a cookie file at the fixture's path and one under Network; the one under Network
    // must be reported.
    EXPECT_EQ(profiles[0].cookiesPath, chromium.profileDir() + "/Network/Cookies");
    // No history file was written, so the path stays empty and does not point at a missing file.
    EXPECT_EQ(profiles[0].historyPath, "");
}

TEST(ChromiumDiscoveryTest, CacheInsideTheProfileWhenNoneUnderTheCacheFolder)
{
    TempHome home;
    // Built by hand without the fixture, so that nothing exists under .cache and the folder inside
    // the profile is the only candidate.
    const std::string profile = home.path() + "/.config/microsoft-edge/Default";
    makeFolders(profile + "/Cache/Cache_Data");
    writer::writeFile(profile + "/Preferences", "{}");
    DiscoveryContext context(quillet::host::ownHome());
    const auto profiles = findChromiumProfiles(context);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].cacheDir, profile + "/Cache/Cache_Data");
}

TEST(ChromiumDiscoveryTest, EachStoreThatExistsBecomesASource)
{
    TempHome home;
    // Runs before any profile exists. The second call below uses the same home and must see the
    // new files, so a result may not be remembered between calls.
    EXPECT_TRUE(discoverSources(quillet::host::ownHome()).empty()) << "no browser, empty store";
    ChromiumProfileFixture chromium(home.path() + "/.config", home.path() + "/.cache");
    // An empty file is enough: a source is listed because its file exists, whatever it contains.
    // No cookie file is written here, and no cookie source is expected.
    writer::writeFile(chromium.historyPath(), "");
    std::vector<std::string> descriptions;
    for (const auto &source : discoverSources(quillet::host::ownHome()))
        descriptions.push_back(source->description());
    EXPECT_EQ(descriptions, (std::vector<std::string> { "chromium Default cache", "chromium Default history" }));
}

TEST(SingletonLockTest, CountsOnlyWhileItsProcessLivesHere)
{
    TempHome home;
    ChromiumProfileFixture chromium(home.path() + "/.config", home.path() + "/.cache");
    const std::string dir = chromium.userDataDir();
    EXPECT_FALSE(isChromiumUserDataInUse(dir)) << "no lock";

    struct Case {
        const char *name;
        std::string target;
        bool inUse;
    };
    const std::string host = localHostName();
    // The target reads as host, dash, process id. Only a dead process on this host frees the
    // folder; another host or an unreadable target counts as in use, since nothing proves the
    // browser is gone. For host "box" and pid 42, "box-42" is ours, while "box-x-42" must not
    // match merely because it starts with "box-".
    const Case cases[] = {
        { "own_live_pid", host + "-" + std::to_string(::getpid()), true },
        { "dead_pid", host + "-" + std::to_string(deadPid()), false },
        { "other_host", "some-other-machine-1", true },
        { "host_with_dashes_is_not_ours", host + "-x-" + std::to_string(::getpid()), true },
        { "no_pid", host + "-", true },
        { "garbage", "garbage", true },
    };
    for (const Case &c : cases) {
        // The previous case's link has to go first, because symlink() fails when the path exists.
        // On the first pass there is nothing to remove, and that failure is ignored.
        const std::string lock = dir + "/SingletonLock";
        ::unlink(lock.c_str());
        // The link dangles on purpose: symlink() does not need its target to exist, and the target
        // text itself is the lock's content.
        ASSERT_EQ(::symlink(c.target.c_str(), lock.c_str()), 0);
        // Not fatal, so the remaining cases still run, and the case name tells which one failed.
        EXPECT_EQ(isChromiumUserDataInUse(dir), c.inUse) << c.name;
    }
}

} // namespace
