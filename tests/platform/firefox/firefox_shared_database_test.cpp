// Deleting from Firefox's WAL databases while other processes use them too:
// a reader or a writer beside a long series of deletions. SQLite's locks are
// POSIX record locks, which belong to the process and the file; closing any
// descriptor of the file drops them all. A connection of ours that lost the
// lock on its WAL index lets the next opener rebuild and shrink that index
// under our mapping of it.

#include <api_walk.h>
#include <child_process.h>
#include <firefox_home.h>
#include <posix_locks.h>
#include <sqlite_query.h>
#include <temp_home.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <ostream>
#include <string>

using namespace quillet::test_support;
using namespace quillet::firefoxwriter;

namespace {

using namespace std::chrono_literals;

constexpr const char *kSite = "http://127.0.0.1:8080";
// The byte of the -shm file that every connection holds a read lock on while
// it uses the WAL index; an opener that finds it unlocked rebuilds the index.
constexpr std::int64_t kWalIndexInUseByte = 128;

std::string pageUrl(int i)
{
    return std::string(kSite) + "/page/" + std::to_string(i);
}

std::string cookieName(int i)
{
    return "c" + std::to_string(i);
}

// A Firefox profile whose places.sqlite and cookies.sqlite (both in WAL mode,
// as Firefox keeps them) hold `count` visited pages and `count` cookies, and
// a table of their own for another program to write.
struct SharedProfile {
    FirefoxHome home;
    std::string places = home.profileDir() + "/places.sqlite";
    std::string cookies = home.profileDir() + "/cookies.sqlite";

    explicit SharedProfile(int count)
    {
        PlacesWriter placesWriter(home.profileDir());
        CookiesWriter cookiesWriter(home.profileDir());
        for (int i = 0; i < count; ++i) {
            placesWriter.addVisit(placesWriter.addPlace(pageUrl(i)), 1000 + i);
            cookiesWriter.add({ cookieName(i), "v", "127.0.0.1", "/", 0, 1, 1, 1, "" });
        }
        placesWriter.places().run("CREATE TABLE other_program (x INTEGER)");
        cookiesWriter.add({ "unrelated", "v", "localhost", "/", 0, 1, 1, 1, "" });
        placesWriter.close();
        cookiesWriter.close();
    }
};

std::string visitedAddress(int i)
{
    return "Visited: " + pageUrl(i);
}

std::string cookieAddress(int i)
{
    return "Cookie:" + cookieName(i) + "@127.0.0.1/";
}

// Whether this process still holds what SQLite holds while a connection is
// open on a WAL database: the WAL index's in-use byte.
::testing::AssertionResult holdsWalIndex(const std::string &database)
{
    const std::vector<HeldLock> locks = locksHeldOn(database + "-shm", ::getpid());
    if (coversByte(locks, kWalIndexInUseByte))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no lock of ours on byte " << kWalIndexInUseByte << " of " << database
                                         << "-shm (" << locks.size() << " locks held on it)";
}

TEST(FirefoxSharedDatabase, ConnectionKeepsItsLocksThroughEveryStepOfADeletionSeries)
{
    SharedProfile profile(6);
    // A home that changed just now is looked through again for each deletion,
    // with new connections; one left alone keeps its connections for the series.
    for (const char *folder : { "", "/.config", "/.cache" }) {
        const std::string path = profile.home.home() + folder;
        const struct timespec minuteAgo[2] = { { ::time(nullptr) - 60, 0 }, { ::time(nullptr) - 60, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), minuteAgo, 0), 0) << path;
    }
    const ScopedHome scoped(profile.home.home());
    ASSERT_EQ(listUrlCache().size(), 13U);

    // Every step a series takes: the first deletion opens the connection, the
    // next ones check the files again, an address that is not there looks it
    // up, and the other database of the profile is opened beside it.
    struct Step {
        const char *name;
        std::string address;
        bool deleted;
        const std::string *database;
    };
    const Step steps[] = {
        { "first deletion", visitedAddress(0), true, &profile.places },
        { "second deletion", visitedAddress(1), true, &profile.places },
        { "third deletion", visitedAddress(2), true, &profile.places },
        { "an address not there", visitedAddress(99), false, &profile.places },
        { "a cookie beside it", cookieAddress(0), true, &profile.cookies },
        { "another cookie", cookieAddress(1), true, &profile.cookies },
        { "back to the pages", visitedAddress(3), true, &profile.places },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(deleteUrlCacheEntry(step.address).ok, step.deleted);
        EXPECT_TRUE(holdsWalIndex(*step.database));
    }
    EXPECT_TRUE(holdsWalIndex(profile.places)) << "both connections are kept for the series";
    EXPECT_EQ(listUrlCache().size(), 7U);
}

TEST(FirefoxSharedDatabase, RowOfADatabaseLockedByAWriterIsLeftAsItWasAndReported)
{
    SharedProfile profile(2);
    const ScopedHome scoped(profile.home.home());
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(profile.cookies.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Waited for a while, then given up: the row stays, the answer says so.
    const DeleteResult result = deleteUrlCacheEntry(cookieAddress(0));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error, plat::ERROR_FILE_NOT_FOUND);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(queryInt(profile.cookies, "SELECT count(*) FROM moz_cookies WHERE name = ?1", cookieName(0)), 1);

    EXPECT_TRUE(deleteUrlCacheEntry(cookieAddress(0)).ok) << "deleted once the writer is done";
}

struct Neighbour {
    const char *name;
    bool cookies; // which database it uses: cookies.sqlite, else places.sqlite
    const char *sql;
};

void PrintTo(const Neighbour &neighbour, std::ostream *out)
{
    *out << neighbour.name;
}

class FirefoxBesideAnotherProcess : public ::testing::TestWithParam<Neighbour> { };

TEST_P(FirefoxBesideAnotherProcess, LongDeletionNeverCrashesAndDeletesEveryRow)
{
    constexpr int kRows = 1000;
    SharedProfile profile(kRows);
    const Neighbour &neighbour = GetParam();
    const std::string &database = neighbour.cookies ? profile.cookies : profile.places;
    const ScopedHome scoped(profile.home.home());

    // The other program opens the database, runs one statement and closes it,
    // again and again, as a backup or sync tool would.
    const std::string loop = "while :; do sqlite3 \"$DB\" \"$SQL\" >/dev/null 2>&1; done";
    ChildProcess other({ "/bin/sh", "-c", loop }, { { "DB", database }, { "SQL", neighbour.sql } },
        ::testing::TempDir() + "/neighbour.log");
    ASSERT_TRUE(other.isStarted());

    int failed = 0;
    for (int i = 0; i < kRows; ++i) {
        const std::string address = neighbour.cookies ? cookieAddress(i) : visitedAddress(i);
        if (!deleteUrlCacheEntry(address).ok)
            ++failed;
    }
    other.signalGroup(SIGKILL);
    EXPECT_TRUE(other.waitFor(10s));
    EXPECT_TRUE(other.waitForGroup(10s));

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(queryText(database, "PRAGMA integrity_check"), "ok");
    if (neighbour.cookies) {
        EXPECT_EQ(queryInt(database, "SELECT count(*) FROM moz_cookies"), 1) << "only the unrelated cookie stays";
    } else {
        EXPECT_EQ(queryInt(database, "SELECT count(*) FROM moz_historyvisits"), 0);
        EXPECT_EQ(queryInt(database, "SELECT count(*) FROM moz_places"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Firefox, FirefoxBesideAnotherProcess,
    ::testing::Values(Neighbour { "PlacesReader", false, "SELECT count(*) FROM moz_places" },
        Neighbour { "PlacesWriter", false, "INSERT INTO other_program VALUES (1)" },
        Neighbour { "CookiesReader", true, "SELECT count(*) FROM moz_cookies" },
        Neighbour { "CookiesWriter", true, "CREATE TABLE IF NOT EXISTS t (x); INSERT INTO t VALUES (1)" }),
    [](const ::testing::TestParamInfo<Neighbour> &param) { return std::string(param.param.name); });

} // namespace
