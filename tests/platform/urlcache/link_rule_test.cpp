// The link rule judged against the home it is given: its folders and its
// owner, whatever the process's own home and ids are.

#include "temp_tree.h"

#include "urlcache/kit/home_context.h"
#include "urlcache/kit/link_rule.h"
#include "urlcache/kit/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using quillet::test_support::TempTree;
using quillet::urlcache::followsLinkRule;
using quillet::urlcache::HomeContext;
using quillet::urlcache::HomePaths;
using quillet::urlcache::LinkRuleWalk;
using quillet::urlcache::realPathOf;

// A tree with a home, a link in it to a file beside the home, and the
// caller's own home. Everything belongs to whoever runs the test.
class LinkRuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        tree.write("home/plain", "x");
        tree.write("disk/moved", "x");
        tree.write("caller/own", "x");
        ASSERT_EQ(::symlink(tree.path("disk/moved").c_str(), tree.path("home/linked").c_str()), 0);
        ASSERT_EQ(::symlink(tree.path("caller/own").c_str(), tree.path("home/intoCaller").c_str()), 0);
        ASSERT_EQ(::symlink(tree.path("home").c_str(), tree.path("homeLink").c_str()), 0);
    }

    HomeContext homeAt(const std::string &home, uid_t owner, const std::string &excluded = {}) const
    {
        return HomeContext(HomePaths::forHome(home), owner, excluded);
    }

    TempTree tree;
    const uid_t me = ::geteuid();
    const uid_t someoneElse = ::geteuid() + 1;
};

TEST_F(LinkRuleTest, JudgesLinksByTheHomeGivenAndItsOwner)
{
    struct Case {
        const char *name;
        HomeContext home;
        std::string path;
        bool allowed;
    };
    const std::string root = tree.root();
    const std::vector<Case> cases = {
        { "a plain file of the home", homeAt(root + "/home", me), root + "/home/plain", true },
        { "a link to the owner's file elsewhere", homeAt(root + "/home", me), root + "/home/linked", true },
        { "a link to a file of someone else than the owner", homeAt(root + "/home", someoneElse), root + "/home/linked",
            false },
        { "no link, whoever owns the home", homeAt(root + "/home", someoneElse), root + "/home/plain", true },
        { "missing: nothing to use", homeAt(root + "/home", me), root + "/home/missing", false },
        { "outside the home: the owner's file", homeAt(root + "/home", me), root + "/disk/moved", true },
        { "outside the home: someone else's file", homeAt(root + "/home", someoneElse), root + "/disk/moved", false },
        { "a link into the caller's home, when another home is read", homeAt(root + "/home", me, root + "/caller"),
            root + "/home/intoCaller", false },
        { "the caller's home named from outside", homeAt(root + "/home", me, root + "/caller"), root + "/caller/own",
            false },
        // HOME=/: every path is inside the home, and each link on its way is judged.
        { "home at the root: a plain path", homeAt("/", someoneElse), root + "/home/plain", true },
        { "home at the root: a link to someone else's file", homeAt("/", someoneElse), root + "/home/linked", false },
        { "home at the root: a missing path", homeAt("/", me), root + "/home/missing", false },
        // A home that is itself a link: the walk starts there, links below it are judged.
        { "home through a link: a plain file", homeAt(root + "/homeLink", someoneElse), root + "/homeLink/plain",
            true },
        { "home through a link: a link to someone else's file", homeAt(root + "/homeLink", someoneElse),
            root + "/homeLink/linked", false },
        { "a relative path", homeAt(root + "/home", me), "home/plain", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(followsLinkRule(c.home, c.path), c.allowed) << c.name;
        // The walk of a discovery answers the same, and with the real path;
        // the second question is answered from what the first one looked at.
        LinkRuleWalk walk(c.home);
        const std::string expected = c.allowed ? realPathOf(c.path) : std::string();
        EXPECT_EQ(walk.realPathIfFollowed(c.path), expected) << c.name;
        EXPECT_EQ(walk.realPathIfFollowed(c.path), expected) << c.name << " (asked again)";
    }
}

// One walk asked about many paths that share their folders, in any order,
// answers each as the rule and the resolver do alone.
TEST_F(LinkRuleTest, AWalkSharedByManyPathsAnswersEachAsAlone)
{
    tree.write("disk/folder/inner", "x");
    ASSERT_EQ(::symlink(tree.path("disk/folder").c_str(), tree.path("home/folderLink").c_str()), 0);
    const std::string home = tree.root() + "/homeLink";
    const std::vector<std::string> paths = {
        home + "/plain",
        home + "/./plain",
        home + "//plain",
        home + "/",
        home,
        home + "/linked",
        home + "/folderLink/inner",
        home + "/folderLink/missing",
        home + "/missing/plain",
        home + "/plain/under-a-file",
        home + "/intoCaller",
    };
    for (const uid_t owner : { me, someoneElse }) {
        const HomeContext context = homeAt(home, owner, tree.root() + "/caller");
        LinkRuleWalk walk(context);
        for (int round = 0; round < 2; ++round) {
            for (const std::string &path : paths) {
                const std::string expected = followsLinkRule(context, path) ? realPathOf(path) : std::string();
                EXPECT_EQ(walk.realPathIfFollowed(path), expected) << path << " owner " << owner << " round " << round;
            }
        }
    }
}

} // namespace
