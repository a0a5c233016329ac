// Deleting many listed rows as one action, over a generated home with a
// Chromium, a Firefox and a WebKitGTK profile: exactly the rows asked for go,
// every other row stays as it was listed and every other entry file keeps its
// bytes, whether the deletion runs to its end, meets a browser that starts
// part-way or is stopped part-way.

#include <api_walk.h>
#include <lock_holder.h>
#include <temp_home.h>
#include <tree_digest.h>

#include "firefox_writer/profile_generator.h"
#include "home_generator.h"
#include <urlcache/api/url_cache_api.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace quillet::test_support;
using quillet::urlcache::DeleteOutcome;

// About 10,000 rows over the three engines: cached content, cookies and visited addresses of each.
void generateHome(const std::string &home)
{
    quillet::generator::HomeProfiles()
        .chromium({ 800, 400, 2300 }, 0)
        .firefox({ 800, 400, 2300 })
        .webkit({ 800, 400, 1800 })
        .generate(home);
    // Folders an hour old: the deletion's discovery is not taken for a change of the home.
    const struct timespec hourAgo {
        ::time(nullptr) - 3600, 0
    };
    const struct timespec times[2] = { hourAgo, hourAgo };
    for (const char *folder : { "", "/.config", "/.cache", "/.local/share" })
        ::utimensat(AT_FDCWD, (home + folder).c_str(), times, 0);
}

// A listed row as a whole: what it is and everything the listing tells of it.
using Row = std::tuple<std::string, std::string, std::string, std::uint32_t, std::uint64_t, std::uint64_t,
    std::uint64_t, std::uint64_t>;

Row rowOf(const ListedEntry &e)
{
    return { e.url, e.localFileName, e.key, e.type, e.size, e.expires, e.lastModified, e.lastAccess };
}

std::multiset<Row> rowsOf(const std::vector<ListedEntry> &entries)
{
    std::multiset<Row> rows;
    for (const ListedEntry &e : entries)
        rows.insert(rowOf(e));
    return rows;
}

// What a case's run must show besides its exactness.
enum class Expect {
    EveryRowDeleted,
    SomeRowsRefused, // the rows after the browser started, of its stores only
    SomeRowsLeft, // stopped: the rows not reached have no answer
};

struct BatchCase {
    const char *name;
    // Told the rows answered so far; false stops the deletion. `firefoxStarts`
    // starts "Firefox" (its profile lock) when called.
    bool (*progress)(std::size_t answered, const std::function<void()> &firefoxStarts);
    Expect expect;
};

void PrintTo(const BatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class BatchDeletion : public ::testing::TestWithParam<BatchCase> { };

TEST_P(BatchDeletion, DeletesExactlyTheAnsweredRowsAndLeavesEveryOtherAsItWas)
{
    TempHome home;
    generateHome(home.path());
    const auto firefoxProfile = quillet::firefoxwriter::generatedProfileIn(home.path());
    const std::vector<ListedEntry> before = listUrlCache();
    ASSERT_GE(before.size(), 9000u);

    // Two rows of every three, of every store and kind.
    std::vector<ListedEntry> chosen;
    std::vector<ListedEntry> others;
    for (std::size_t i = 0; i < before.size(); ++i)
        (i % 3 == 0 ? others : chosen).push_back(before[i]);
    std::vector<plat::LISTED_URL_CACHE_ENTRY> entries;
    for (const ListedEntry &e : chosen)
        entries.push_back({ e.url.c_str(), e.localFileName.c_str(), e.key.c_str() });
    // An entry file is one row's own; a database is the file of many.
    std::map<std::string, int> rowsByFile;
    for (const ListedEntry &e : before)
        ++rowsByFile[e.localFileName];
    const std::map<std::string, std::string> digest = treeDigest(home.path());

    std::unique_ptr<LockHolder> firefox;
    const std::function<void()> firefoxStarts = [&] {
        if (!firefox)
            firefox = std::make_unique<LockHolder>(firefoxProfile.profileDir + "/.parentlock");
    };
    std::size_t progressCalls = 0;
    const std::vector<std::optional<DeleteOutcome>> answers
        = plat::DeleteListedUrlCacheEntries(entries, [&](std::size_t answered, std::size_t total) {
              ++progressCalls;
              EXPECT_EQ(total, entries.size());
              EXPECT_LE(answered, total);
              return GetParam().progress(answered, firefoxStarts);
          });
    firefox.reset();
    ASSERT_EQ(answers.size(), chosen.size());
    EXPECT_GT(progressCalls, 2u);

    // What stays listed: every row not chosen, and every chosen row not deleted, each as it was.
    std::multiset<Row> expected = rowsOf(others);
    std::set<std::string> deletedFiles;
    std::size_t deleted = 0;
    std::size_t refused = 0;
    std::size_t unanswered = 0;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const ListedEntry &e = chosen[i];
        if (answers[i] == DeleteOutcome::Deleted) {
            ++deleted;
            deletedFiles.insert(e.localFileName);
            continue;
        }
        expected.insert(rowOf(e));
        if (!answers[i]) {
            ++unanswered;
        } else if (answers[i] == DeleteOutcome::InUse) {
            ++refused;
            EXPECT_TRUE(e.localFileName.starts_with(firefoxProfile.profileDir + '/')
                || e.localFileName.starts_with(firefoxProfile.cacheDir + '/'))
                << "only the started browser refuses: " << e.url << ' ' << e.localFileName;
        } else {
            ADD_FAILURE() << "answered " << static_cast<int>(*answers[i]) << ": " << e.url << ' ' << e.localFileName;
        }
    }
    EXPECT_EQ(rowsOf(listUrlCache()), expected);
    const std::map<std::string, std::string> after = treeDigest(home.path());
    for (const auto &[file, rows] : rowsByFile) {
        if (rows != 1 || deletedFiles.contains(file))
            continue;
        const auto was = digest.find(file);
        const auto is = after.find(file);
        EXPECT_TRUE(was != digest.end() && is != after.end() && was->second == is->second)
            << "an entry file not deleted keeps its bytes: " << file;
    }

    switch (GetParam().expect) {
    case Expect::EveryRowDeleted:
        EXPECT_EQ(deleted, chosen.size());
        break;
    case Expect::SomeRowsRefused:
        EXPECT_GT(refused, 0u);
        EXPECT_GT(deleted, chosen.size() / 2);
        EXPECT_EQ(unanswered, 0u);
        break;
    case Expect::SomeRowsLeft:
        EXPECT_GT(deleted, 0u);
        EXPECT_GT(unanswered, 0u);
        EXPECT_EQ(refused, 0u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Home, BatchDeletion,
    ::testing::Values(BatchCase { "ToItsEnd", [](std::size_t, const std::function<void()> &) { return true; },
                          Expect::EveryRowDeleted },
        // After the first transaction: the rest of Firefox's rows, wherever they come, are refused.
        BatchCase { "FirefoxStartsPartWay",
            [](std::size_t answered, const std::function<void()> &firefoxStarts) {
                if (answered > 0)
                    firefoxStarts();
                return true;
            },
            Expect::SomeRowsRefused },
        BatchCase { "StoppedPartWay",
            [](std::size_t answered, const std::function<void()> &) { return answered < 3000; },
            Expect::SomeRowsLeft }),
    [](const ::testing::TestParamInfo<BatchCase> &param) { return std::string(param.param.name); });

} // namespace
