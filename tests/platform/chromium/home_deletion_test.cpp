// Deleting from a generated home with a Chromium and a Firefox profile: the
// entries deleted are exactly the ones asked for, whatever mix of kinds, and
// a map of entry files gone stale never deletes the wrong file. Deletions in
// a series keep their sources and databases from one to the next, yet see a
// store that appears, a database that is replaced and a browser that starts.

#include <api_walk.h>
#include <chromium_fixture.h>
#include <lock_holder.h>
#include <quillet/host/own_home.h>
#include <temp_home.h>
#include <tree_digest.h>

#include "chromium_writer/profile_generator.h"
#include "firefox_writer/profile_generator.h"
#include "home_generator.h"
#include <last_error.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/kit/process_liveness.h>
#include <urlcache/source/entry_address.h>
#include <urlcache/store/url_cache_store.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace quillet::test_support;
using quillet::urlcache::AddressKind;
using quillet::urlcache::addressKind;

// A home with both browsers, small enough to generate in a moment.
void generateHome(const std::string &home)
{
    quillet::generator::HomeProfiles().chromium({ 60, 30, 60 }, 7).firefox({ 60, 30, 60 }).generate(home);
}

// Every listed entry as "<address> <file>", counted.
std::multiset<std::string> listing()
{
    std::multiset<std::string> entries;
    for (const ListedEntry &e : listUrlCache())
        entries.insert(e.url + ' ' + e.localFileName);
    return entries;
}

struct DeletionCase {
    const char *name;
    std::size_t cached; // addresses of each kind to delete
    std::size_t cookies;
    std::size_t visited;
};

void PrintTo(const DeletionCase &c, std::ostream *os)
{
    *os << c.name;
}

class HomeDeletion : public ::testing::TestWithParam<DeletionCase> { };

TEST_P(HomeDeletion, ExactlyTheAddressesAskedForGo)
{
    const DeletionCase &c = GetParam();
    TempHome home;
    generateHome(home.path());
    const std::vector<ListedEntry> before = listUrlCache();

    // Every third address of each kind, up to the number asked for.
    std::map<AddressKind, std::size_t> wanted { { AddressKind::CachedUrl, c.cached },
        { AddressKind::Cookie, c.cookies }, { AddressKind::Visited, c.visited } };
    std::set<std::string> chosen;
    std::size_t seen = 0;
    for (const ListedEntry &e : before) {
        std::size_t &left = wanted[addressKind(e.url)];
        if (left > 0 && ++seen % 3 == 0 && chosen.insert(e.url).second)
            --left;
    }
    for (const auto &[kind, left] : wanted)
        ASSERT_EQ(left, 0u) << "the generated home has too few entries of a kind";

    for (const std::string &url : chosen)
        EXPECT_TRUE(plat::DeleteUrlCacheEntry(url.c_str())) << url;

    std::multiset<std::string> expected;
    for (const ListedEntry &e : before) {
        if (!chosen.contains(e.url))
            expected.insert(e.url + ' ' + e.localFileName);
    }
    EXPECT_EQ(listing(), expected);
    for (const std::string &url : chosen) {
        EXPECT_FALSE(plat::DeleteUrlCacheEntry(url.c_str())) << url;
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND) << url;
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, HomeDeletion,
    ::testing::Values(DeletionCase { "cached_urls", 12, 0, 0 }, DeletionCase { "cookies", 0, 8, 0 },
        DeletionCase { "visited", 0, 0, 12 }, DeletionCase { "every_kind", 10, 6, 10 }),
    [](const auto &param) { return std::string(param.param.name); });

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Overwrites a file in place: its folder's time does not move.
void overwrite(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// Two cached entries of one browser's cache folder, as listed.
std::pair<ListedEntry, ListedEntry> twoCachedEntries(const std::vector<ListedEntry> &listed, const std::string &folder)
{
    std::vector<ListedEntry> found;
    for (const ListedEntry &e : listed) {
        if (addressKind(e.url) == AddressKind::CachedUrl && e.localFileName.starts_with(folder)
            && (e.type & plat::SPARSE_CACHE_ENTRY) == 0)
            found.push_back(e);
    }
    return { found.at(0), found.at(1) };
}

TEST(StaleEntryMap, FileReplacedByAnotherEntryIsNotDeletedForTheOldAddress)
{
    for (const char *folder : { "/.cache/chromium/", "/.cache/mozilla/" }) {
        TempHome home;
        generateHome(home.path());
        const auto [a, b] = twoCachedEntries(listUrlCache(), home.path() + folder); // the walk leaves its map
        // A's file now holds B's entry; the map still says A is there.
        overwrite(a.localFileName, readAll(b.localFileName));
        const auto before = listing();

        EXPECT_FALSE(plat::DeleteUrlCacheEntry(a.url.c_str())) << folder;
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND) << folder;
        EXPECT_TRUE(exists(a.localFileName)) << folder;
        EXPECT_TRUE(exists(b.localFileName)) << folder;
        EXPECT_EQ(listing(), before) << folder;

        // B's own file still goes by B's address.
        EXPECT_TRUE(plat::DeleteUrlCacheEntry(b.url.c_str())) << folder;
        EXPECT_FALSE(exists(b.localFileName)) << folder;
    }
}

TEST(StaleEntryMap, FolderChangedSinceTheWalkIsReadAgain)
{
    TempHome home;
    generateHome(home.path());
    const auto [a, b] = twoCachedEntries(listUrlCache(), home.path() + "/.cache/chromium/");
    // A's file moves away behind the map's back: the folder changed, so the
    // map is not believed, and A is not found; back again, it is found again.
    ASSERT_EQ(::rename(a.localFileName.c_str(), (a.localFileName + ".moved").c_str()), 0);
    EXPECT_FALSE(plat::DeleteUrlCacheEntry(a.url.c_str()));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(::rename((a.localFileName + ".moved").c_str(), a.localFileName.c_str()), 0);
    EXPECT_TRUE(plat::DeleteUrlCacheEntry(a.url.c_str())) << "found again by reading the folder";
    EXPECT_FALSE(exists(a.localFileName));
    EXPECT_TRUE(exists(b.localFileName));
}

// Sets the folders a series of deletions watches an hour back, as in a home
// where nothing was installed lately: the series then keeps its sources.
void settleHomeFolders(const std::string &home)
{
    const struct timespec hourAgo {
        ::time(nullptr) - 3600, 0
    };
    const struct timespec times[2] = { hourAgo, hourAgo };
    for (const char *folder : { "", "/.config", "/.cache", "/.local/share" })
        ::utimensat(AT_FDCWD, (home + folder).c_str(), times, 0);
}

// The addresses of a kind that `file` lists.
std::vector<std::string> addressesIn(const std::vector<ListedEntry> &listed, AddressKind kind, const std::string &file)
{
    std::vector<std::string> found;
    for (const ListedEntry &e : listed) {
        if (addressKind(e.url) == kind && e.localFileName.starts_with(file))
            found.push_back(e.url);
    }
    return found;
}

std::size_t countListed(const std::vector<ListedEntry> &listed, const std::string &url)
{
    return static_cast<std::size_t>(
        std::count_if(listed.begin(), listed.end(), [&](const ListedEntry &e) { return e.url == url; }));
}

TEST(DeletionSeries, KeepsItsSourcesWhileTheHomeStandsStillAndNoLonger)
{
    using quillet::urlcache::HomeStore;
    TempHome home;
    generateHome(home.path());
    settleHomeFolders(home.path());
    HomeStore store(quillet::host::ownHome());
    const auto first = store.sourcesForDeletion();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(store.sourcesForDeletion(), first) << "the next deletion of the series";

    // A folder made where applications keep theirs: something was installed.
    ASSERT_EQ(::mkdir((home.path() + "/.config/new-application").c_str(), 0700), 0);
    const auto afterInstall = store.sourcesForDeletion();
    EXPECT_NE(afterInstall, first);
    settleHomeFolders(home.path());
    const auto settled = store.sourcesForDeletion();
    EXPECT_NE(settled, afterInstall) << "a folder that changed a moment ago may change again unseen";
    EXPECT_EQ(store.sourcesForDeletion(), settled);

    std::this_thread::sleep_for(HomeStore::kSeriesMaxAge + std::chrono::milliseconds(100));
    EXPECT_NE(store.sourcesForDeletion(), settled) << "discovered again after a while";
    const auto beforeWalk = store.sourcesForDeletion();
    EXPECT_NE(store.sources(), beforeWalk) << "a walk always discovers again";
}

TEST(DeletionSeries, StoreThatAppearsBetweenTwoDeletionsIsSeen)
{
    TempHome home;
    generateHome(home.path());
    settleHomeFolders(home.path());
    const std::vector<std::string> cookies
        = addressesIn(listUrlCache(), AddressKind::Cookie, home.path() + "/.config/chromium/");
    ASSERT_GE(cookies.size(), 2u);
    EXPECT_TRUE(plat::DeleteUrlCacheEntry(cookies[0].c_str()));

    // A second browser with the same cookies is installed meanwhile.
    quillet::writer::ProfileOptions chrome;
    chrome.home = home.path();
    chrome.browser = "google-chrome";
    chrome.cacheEntries = 60;
    chrome.cookies = 30;
    chrome.historyUrls = 60;
    quillet::writer::generateChromiumProfile(chrome);

    EXPECT_TRUE(plat::DeleteUrlCacheEntry(cookies[1].c_str()));
    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_EQ(countListed(after, cookies[1]), 0u) << "gone from both browsers";
    EXPECT_EQ(countListed(after, cookies[0]), 1u) << "the new browser's copy was never asked for";
}

TEST(DeletionSeries, DatabaseReplacedBetweenTwoDeletionsIsChangedWhereItNowIs)
{
    TempHome home;
    generateHome(home.path());
    settleHomeFolders(home.path());
    const std::string database = home.path() + "/.config/chromium/Default/Cookies";
    const std::vector<ListedEntry> before = listUrlCache();
    const std::vector<std::string> cookies = addressesIn(before, AddressKind::Cookie, database);
    ASSERT_GE(cookies.size(), 2u);
    std::filesystem::copy_file(database, database + ".copy");
    EXPECT_TRUE(plat::DeleteUrlCacheEntry(cookies[0].c_str()));

    // The browser rebuilt its database: a new file takes the name.
    ASSERT_EQ(std::rename((database + ".copy").c_str(), database.c_str()), 0);
    EXPECT_TRUE(plat::DeleteUrlCacheEntry(cookies[1].c_str()));
    const std::vector<ListedEntry> after = listUrlCache();
    EXPECT_EQ(countListed(after, cookies[1]), 0u) << "deleted from the file now at the path";
    EXPECT_EQ(countListed(after, cookies[0]), 1u) << "back with the new file, never deleted from it";
    EXPECT_EQ(after.size(), before.size() - 1);
}

TEST(DeletionSeries, BrowserStartedBetweenTwoDeletionsBlocksTheNext)
{
    TempHome home;
    generateHome(home.path());
    settleHomeFolders(home.path());
    const std::string firefoxProfile = quillet::firefoxwriter::generatedProfileIn(home.path()).profileDir;
    struct Browser {
        const char *name;
        std::string storeFolder; // what it lists from, under the home
        std::function<std::function<void()>()> start; // returns how to stop it
    };
    const Browser browsers[] = {
        { "chromium", home.path() + "/.config/chromium/",
            [&] {
                const std::string lock = home.path() + "/.config/chromium/SingletonLock";
                const std::string target = quillet::urlcache::localHostName() + '-' + std::to_string(::getpid());
                EXPECT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
                return std::function<void()>([lock] { ::unlink(lock.c_str()); });
            } },
        { "firefox", firefoxProfile + '/',
            [&] {
                auto firefox = std::make_shared<LockHolder>(firefoxProfile + "/.parentlock");
                return std::function<void()>([firefox]() mutable { firefox.reset(); });
            } },
    };
    for (const Browser &browser : browsers) {
        const std::vector<ListedEntry> listed = listUrlCache();
        for (AddressKind kind : { AddressKind::Cookie, AddressKind::Visited }) {
            const std::vector<std::string> urls = addressesIn(listed, kind, browser.storeFolder);
            ASSERT_GE(urls.size(), 2u) << browser.name;
            EXPECT_TRUE(plat::DeleteUrlCacheEntry(urls[0].c_str())) << browser.name << ' ' << urls[0];

            const std::function<void()> stop = browser.start();
            const auto digest = treeDigest(browser.storeFolder);
            EXPECT_FALSE(plat::DeleteUrlCacheEntry(urls[1].c_str())) << browser.name << ' ' << urls[1];
            EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION) << browser.name << ' ' << urls[1];
            EXPECT_EQ(treeDigest(browser.storeFolder), digest) << browser.name;
            stop();
            EXPECT_TRUE(plat::DeleteUrlCacheEntry(urls[1].c_str())) << browser.name << ' ' << urls[1];
        }
    }
}

} // namespace
