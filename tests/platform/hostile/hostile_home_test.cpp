// Hostile homes, one hostile thing at a time: FIFOs, devices, sockets and
// folders wherever a file is opened; oversized and endless configuration
// files; links to the user's own files (which work) and to another user's
// (which lead nowhere); a half-linked cache entry; names that cannot be shown.
// Every case checks that the listing ends in bounded time, that the other
// stores still list, that nothing outside the home changes, and that a
// deletion does exactly what was asked.

#include "hostile_home.h"
#include <quillet/host/own_home.h>
#include <tree_digest.h>

#include <api_walk.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/source/address_escape.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

using namespace quillet::test_support;
namespace fs = std::filesystem;

namespace {

using A = HostileAddresses;

// Runs `work` and fails the whole run when it does not end in time: a hang
// is exactly the fault, and a hung thread cannot be taken back.
template <typename Work> auto bounded(Work work)
{
    auto future = std::async(std::launch::async, work);
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "did not end within a minute";
        std::fprintf(stderr, "hostile home: a listing or deletion hangs\n");
        std::_Exit(1);
    }
    return future.get();
}

std::set<std::string> listedAddresses()
{
    return bounded([] {
        std::set<std::string> urls;
        for (const ListedEntry &entry : listUrlCache())
            urls.insert(entry.url);
        return urls;
    });
}

bool deleteAddress(const std::string &address)
{
    return bounded([&] { return plat::DeleteUrlCacheEntry(address.c_str()) != plat::FALSE; });
}

std::set<std::string> without(std::set<std::string> all, const std::vector<std::string> &gone)
{
    for (const std::string &address : gone)
        all.erase(address);
    return all;
}

// ---- what a case plants ---------------------------------------------------

enum class Plant { Fifo, Device, Socket, Folder };

const char *plantName(Plant plant)
{
    switch (plant) {
    case Plant::Fifo:
        return "FIFO";
    case Plant::Device:
        return "device";
    case Plant::Socket:
        return "socket";
    case Plant::Folder:
        return "folder";
    }
    return "?";
}

void replaceWith(const std::string &path, Plant plant)
{
    fs::remove_all(path);
    switch (plant) {
    case Plant::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        break;
    case Plant::Device: // /dev/zero's numbers: endless bytes to whoever reads
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)), 0) << path;
        break;
    case Plant::Socket: {
        // Bound at a short name (a socket path has a small limit), then moved in place.
        const std::string shortPath = "/tmp/quillet-hostile-" + std::to_string(::getpid());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, shortPath.c_str(), shortPath.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::unlink(shortPath.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0) << path;
        ::close(fd);
        ASSERT_EQ(::rename(shortPath.c_str(), path.c_str()), 0) << path;
        break;
    }
    case Plant::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        ASSERT_EQ(::mkdir((path + "/sub").c_str(), 0700), 0) << path;
        break;
    }
}

void sparseFile(const std::string &path, off_t size)
{
    fs::remove_all(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

void linkTo(const std::string &path, const std::string &target)
{
    fs::remove_all(path);
    fs::create_symlink(target, path);
}

// ---- the cases --------------------------------------------------------------

struct HostileCase {
    std::string name;
    std::function<void(const HostileHome &)> make;
    std::vector<std::string> unlisted; // what the case hides from the listing
    std::string deleted; // the address deleted next
    bool deletes; // whether that deletion goes through
};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every file Quillet opens, with what a non-file there hides and a deletion to try next.
struct OpenedPath {
    const char *name;
    std::function<std::string(const HostileHome &)> path;
    std::vector<std::string> unlisted;
    std::string deleted;
    bool deletes;
};

std::vector<OpenedPath> openedPaths()
{
    const std::string a = A::chromiumCache[0], b = A::chromiumCache[1];
    return {
        // Without `Local State` the profile folders are found by their names.
        { "Local State", [](const HostileHome &h) { return h.chromium().userDataDir() + "/Local State"; }, {}, a,
            true },
        { "profiles.ini", [](const HostileHome &h) { return h.firefoxRoot() + "/profiles.ini"; },
            concat({ A::firefoxCache, A::firefoxCookies, A::firefoxHistory }), A::firefoxCookies[0], false },
        { "Cookies", [](const HostileHome &h) { return h.chromium().cookiesPath(); }, A::chromiumCookies,
            A::chromiumCookies[0], false },
        { "History", [](const HostileHome &h) { return h.chromium().historyPath(); }, A::chromiumHistory,
            A::chromiumHistory[0], false },
        { "cookies.sqlite", [](const HostileHome &h) { return h.firefoxProfile() + "/cookies.sqlite"; },
            A::firefoxCookies, A::firefoxCookies[0], false },
        { "cookies.sqlite-wal", [](const HostileHome &h) { return h.firefoxProfile() + "/cookies.sqlite-wal"; },
            A::firefoxCookies, A::firefoxCookies[0], false },
        { "places.sqlite", [](const HostileHome &h) { return h.firefoxProfile() + "/places.sqlite"; },
            A::firefoxHistory, A::firefoxHistory[0], false },
        // A profile whose lock is not a file counts as in use: nothing is changed in it.
        { ".parentlock", [](const HostileHome &h) { return h.firefoxProfile() + "/.parentlock"; }, {},
            A::firefoxCookies[0], false },
        { "cache entry _0", [](const HostileHome &h) { return h.chromiumCacheFile("/a.png", '0'); }, { a }, b, true },
        // The entry lists without its sparse data but is deleted whole or not at all.
        { "cache entry _s", [](const HostileHome &h) { return h.chromiumCacheFile("/b.png", 's'); }, {}, b, false },
        { "the-real-index", [](const HostileHome &h) { return h.chromium().cacheDir() + "/index-dir/the-real-index"; },
            {}, a, true },
        { "cache2 entry", [](const HostileHome &h) { return h.firefoxCacheFile("/app.js"); }, { A::firefoxCache[0] },
            A::firefoxCache[1], true },
    };
}

std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    for (const OpenedPath &opened : openedPaths()) {
        for (const Plant plant : { Plant::Fifo, Plant::Device, Plant::Socket, Plant::Folder }) {
            const auto path = opened.path;
            cases.push_back({ std::string(plantName(plant)) + " at " + opened.name,
                [path, plant](const HostileHome &h) { replaceWith(path(h), plant); }, opened.unlisted, opened.deleted,
                opened.deletes });
        }
    }
    const std::vector<std::string> firefoxAll = concat({ A::firefoxCache, A::firefoxCookies, A::firefoxHistory });
    const std::vector<HostileCase> more = {
        // Oversized and endless configuration files.
        { "2 GB sparse profiles.ini",
            [](const HostileHome &h) { sparseFile(h.firefoxRoot() + "/profiles.ini", 2LL << 30); }, firefoxAll,
            A::firefoxCookies[0], false },
        { "2 GB sparse Local State",
            [](const HostileHome &h) { sparseFile(h.chromium().userDataDir() + "/Local State", 2LL << 30); }, {},
            A::chromiumCookies[0], true },
        { "2 GB sparse Cookies", [](const HostileHome &h) { sparseFile(h.chromium().cookiesPath(), 2LL << 30); },
            A::chromiumCookies, A::chromiumCookies[0], false },
        { "profiles.ini linked to /dev/zero",
            [](const HostileHome &h) { linkTo(h.firefoxRoot() + "/profiles.ini", "/dev/zero"); }, firefoxAll,
            A::firefoxHistory[0], false },
        { "Local State linked to /dev/zero",
            [](const HostileHome &h) { linkTo(h.chromium().userDataDir() + "/Local State", "/dev/zero"); }, {},
            A::chromiumHistory[0], true },

        // Links to the user's own files and folders on another disk work, for listing and deleting.
        { "own Cookies behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().cookiesPath(), h.disk()); }, {},
            A::chromiumCookies[0], true },
        { "own History behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().historyPath(), h.disk()); }, {},
            A::chromiumHistory[0], true },
        { "own Chromium profile behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().profileDir(), h.disk()); }, {},
            A::chromiumCookies[0], true },
        { "own Cache_Data behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().cacheDir(), h.disk()); }, {}, A::chromiumCache[0],
            true },
        { "own cache2 behind a link", [](const HostileHome &h) { h.moveBehindLink(h.firefoxCache(), h.disk()); }, {},
            A::firefoxCache[0], true },
        { "own cookies.sqlite behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.firefoxProfile() + "/cookies.sqlite", h.disk()); }, {},
            A::firefoxCookies[0], true },
        // A profile registered by absolute path keeps its cache inside itself.
        { "own Firefox profile by absolute path", [](const HostileHome &h) { h.moveFirefoxProfileTo(h.disk()); },
            A::firefoxCache, A::firefoxHistory[0], true },

        // Links to another user's files and folders lead nowhere.
        { "nobody's Cookies behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().cookiesPath(), h.foreign()); }, A::chromiumCookies,
            A::chromiumCookies[0], false },
        { "nobody's History behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().historyPath(), h.foreign()); }, A::chromiumHistory,
            A::chromiumHistory[0], false },
        { "nobody's Chromium profile behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().profileDir(), h.foreign()); },
            // A profile that is not the user's is not listed at all, its cache included.
            concat({ A::chromiumCache, A::chromiumCookies, A::chromiumHistory }), A::chromiumCookies[0], false },
        { "nobody's Cache_Data behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.chromium().cacheDir(), h.foreign()); }, A::chromiumCache,
            A::chromiumCache[0], false },
        { "nobody's cache2 behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.firefoxCache(), h.foreign()); }, A::firefoxCache,
            A::firefoxCache[0], false },
        { "nobody's cookies.sqlite behind a link",
            [](const HostileHome &h) { h.moveBehindLink(h.firefoxProfile() + "/cookies.sqlite", h.foreign()); },
            A::firefoxCookies, A::firefoxCookies[0], false },
        { "nobody's Firefox profile by absolute path",
            [](const HostileHome &h) { h.moveFirefoxProfileTo(h.foreign()); }, firefoxAll, A::firefoxHistory[0],
            false },

        // Root looking at another user's home: the rule goes by the home's
        // owner, so a link there to root's own file leads nowhere either.
        { "root examining nobody's home with a link to root's Cookies",
            [](const HostileHome &h) {
                h.moveBehindLink(h.chromium().cookiesPath(), h.disk());
                giveToNobody(h.home()); // the link's target, on root's disk, stays root's
            },
            A::chromiumCookies, A::chromiumCookies[0], false },

        // An entry file that is a link is never followed, even to the user's own file.
        { "cache entry _0 linked to an own file",
            [](const HostileHome &h) { h.moveBehindLink(h.chromiumCacheFile("/a.png", '0'), h.disk()); },
            { A::chromiumCache[0] }, A::chromiumCache[0], false },
        { "cache2 entry linked to an own file",
            [](const HostileHome &h) { h.moveBehindLink(h.firefoxCacheFile("/app.js"), h.disk()); },
            { A::firefoxCache[0] }, A::firefoxCache[0], false },
        // Half-linked: the entry stays whole rather than losing `_0` and keeping `_s`.
        { "cache entry with its _s linked elsewhere",
            [](const HostileHome &h) { h.moveBehindLink(h.chromiumCacheFile("/b.png", 's'), h.foreign()); }, {},
            A::chromiumCache[1], false },
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

void PrintTo(const HostileCase &c, std::ostream *out)
{
    *out << c.name;
}

class HostileHomeTest : public testing::TestWithParam<HostileCase> { };

TEST_P(HostileHomeTest, ListsTheRestAndDeletesOnlyWhatWasAsked)
{
    const HostileCase &c = GetParam();
    HostileHome h;
    c.make(h);
    if (HasFatalFailure())
        return;
    // The store is made for the home as the case leaves it (a case may give it
    // to another user), as the control makes it when it starts.
    quillet::urlcache::installUrlCacheStore(std::make_shared<quillet::urlcache::HomeStore>(quillet::host::ownHome()));
    const auto outsideBefore = treeDigest(h.foreign());
    const auto diskBefore = treeDigest(h.disk());
    const auto homeBefore = treeDigest(h.home());

    const std::set<std::string> expected = without(A::all(), c.unlisted);
    EXPECT_EQ(listedAddresses(), expected);
    EXPECT_EQ(treeDigest(h.home()), homeBefore) << "listing changed the home";

    EXPECT_EQ(deleteAddress(c.deleted), c.deletes) << c.deleted;
    EXPECT_EQ(listedAddresses(), c.deletes ? without(expected, { c.deleted }) : expected);
    EXPECT_EQ(treeDigest(h.foreign()), outsideBefore) << "someone else's files changed";
    if (!c.deletes) {
        EXPECT_EQ(treeDigest(h.home()), homeBefore) << "a refused deletion changed the home";
        EXPECT_EQ(treeDigest(h.disk()), diskBefore) << "a refused deletion changed a linked file";
    }
}

std::string caseName(const testing::TestParamInfo<HostileCase> &info)
{
    std::string name;
    for (const char ch : info.param.name)
        name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileHomeTest, testing::ValuesIn(hostileCases()), caseName);

// ---- names that cannot be shown as they are ---------------------------------

// Adds a copy of the cookie `templateName` under another name and host, the
// name bound as bytes exactly as given.
bool addCookieLike(const std::string &path, const std::string &table, const std::string &hostColumn,
    const std::string &templateName, const std::string &name, const std::string &host)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    const std::string sql[] = {
        "CREATE TEMP TABLE copied AS SELECT * FROM " + table + " WHERE name = '" + templateName + "'",
        "UPDATE temp.copied SET name = ?1, " + hostColumn + " = ?2",
        table == "moz_cookies" ? "UPDATE temp.copied SET id = NULL" : "SELECT 1",
        "INSERT INTO " + table + " SELECT * FROM temp.copied",
        "DROP TABLE temp.copied",
    };
    for (const std::string &statementText : sql) {
        sqlite3_stmt *statement = nullptr;
        ok = ok && sqlite3_prepare_v2(db, statementText.c_str(), -1, &statement, nullptr) == SQLITE_OK;
        if (ok && sqlite3_bind_parameter_count(statement) == 2) {
            sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, host.data(), static_cast<int>(host.size()), SQLITE_TRANSIENT);
        }
        ok = ok && sqlite3_step(statement) != SQLITE_ERROR;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ok;
}

TEST(HostileNames, NulAndInvalidUtf8NamesListEscapedAndDeleteExactlyTheirRow)
{
    HostileHome h;
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD, stored as such
    struct Row {
        std::string name; // stored bytes
        std::string shown; // the listed address
    };
    const std::vector<Row> rows = {
        { std::string("a\0b", 3), "Cookie:a\\x00b@127.0.0.1/" }, { "\xFF", "Cookie:\\xFF@127.0.0.1/" },
        { replacement, "Cookie:" + replacement + "@127.0.0.1/" }, { "back\\slash", "Cookie:back\\\\slash@127.0.0.1/" },
        { "a\\x00b", "Cookie:a\\\\x00b@127.0.0.1/" }, // the text of an escape, stored as text
    };
    // Both engines hold the same names, each under its own host.
    for (const Row &row : rows) {
        ASSERT_TRUE(addCookieLike(h.chromium().cookiesPath(), "cookies", "host_key", "abc", row.name, "127.0.0.1"));
        ASSERT_TRUE(addCookieLike(
            h.firefoxProfile() + "/cookies.sqlite", "moz_cookies", "host", "fsid", row.name, "127.0.0.2"));
    }
    const auto firefoxShown = [](const Row &row) {
        return row.shown.substr(0, row.shown.size() - std::strlen("127.0.0.1/")) + "127.0.0.2/";
    };
    std::set<std::string> expected = A::all();
    for (const Row &row : rows) {
        expected.insert(row.shown);
        expected.insert(firefoxShown(row));
    }
    ASSERT_EQ(listedAddresses(), expected);

    for (const Row &row : rows) {
        for (const std::string &shown : { row.shown, firefoxShown(row) }) {
            EXPECT_TRUE(deleteAddress(shown)) << shown;
            expected.erase(shown);
            EXPECT_EQ(listedAddresses(), expected) << "after deleting " << shown;
        }
    }
    // Spellings that were never listed name nothing.
    for (const char *typed : { "Cookie:fsi\\x64@127.0.0.1/", "Cookie:a\\x0@127.0.0.1/", "Cookie:\\q@127.0.0.1/" })
        EXPECT_FALSE(deleteAddress(typed)) << typed;
    EXPECT_EQ(listedAddresses(), expected);
}

} // namespace
