// Deleting from a generated home with a Chromium and a Firefox profile: the
// entries deleted are exactly the ones asked for, whatever mix of kinds, and
// a map of entry files gone stale never deletes the wrong file.

#include "api_walk.h"
#include "temp_home.h"

#include "chromium_writer/profile_generator.h"
#include "firefox_writer/profile_generator.h"
#include "last_error.h"
#include "urlcache/entry_address.h"
#include "urlcache/url_cache_api.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace quillet::test_support;
using quillet::urlcache::AddressKind;
using quillet::urlcache::addressKind;

// A home with both browsers, small enough to generate in a moment.
void generateHome(const std::string &home)
{
    quillet::writer::ProfileOptions chromium;
    chromium.home = home;
    chromium.cacheEntries = 60;
    chromium.cookies = 30;
    chromium.historyUrls = 60;
    chromium.sparseEvery = 7;
    quillet::writer::generateChromiumProfile(chromium);
    quillet::firefoxwriter::GeneratedCounts firefox;
    firefox.cacheEntries = 60;
    firefox.places = 60;
    firefox.cookies = 30;
    quillet::firefoxwriter::generateFirefoxProfile(home, firefox);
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
    std::size_t cached;  // addresses of each kind to delete
    std::size_t cookies;
    std::size_t visited;
};

void PrintTo(const DeletionCase &c, std::ostream *os)
{
    *os << c.name;
}

class HomeDeletion : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(HomeDeletion, ExactlyTheAddressesAskedForGo)
{
    const DeletionCase &c = GetParam();
    TempHome home;
    generateHome(home.path());
    const std::vector<ListedEntry> before = listUrlCache();

    // Every third address of each kind, up to the number asked for.
    std::map<AddressKind, std::size_t> wanted{
        {AddressKind::CachedUrl, c.cached}, {AddressKind::Cookie, c.cookies}, {AddressKind::Visited, c.visited}};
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
                         ::testing::Values(DeletionCase{"cached_urls", 12, 0, 0}, DeletionCase{"cookies", 0, 8, 0},
                                           DeletionCase{"visited", 0, 0, 12}, DeletionCase{"every_kind", 10, 6, 10}),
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
    struct stat st {};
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
    return {found.at(0), found.at(1)};
}

TEST(StaleEntryMap, FileReplacedByAnotherEntryIsNotDeletedForTheOldAddress)
{
    for (const char *folder : {"/.cache/chromium/", "/.cache/mozilla/"}) {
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

} // namespace
