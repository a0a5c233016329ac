// The link rule judged against the home it is given: its folders and its
// owner, whatever the process's own home and ids are.

#include <temp_tree.h>

#include <urlcache/kit/home_context.h>
#include <urlcache/kit/link_rule.h>
#include <urlcache/kit/paths.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using quillet::test_support::TempTree;
using quillet::urlcache::followsLinkRule;
using quillet::urlcache::HomeContext;
using quillet::urlcache::HomePaths;
using quillet::urlcache::LinkRuleWalk;
using quillet::urlcache::openFolder;
using quillet::urlcache::realPathOf;
using quillet::urlcache::UniqueFd;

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

// Below a folder the walk already allowed (by its real path, as discovery
// asks for the files of a store folder), only the steps below it are judged.
TEST_F(LinkRuleTest, AWalkBelowAnAllowedFolderJudgesTheStepsBelowIt)
{
    struct Case {
        const char *name;
        uid_t owner;
        std::string folder;
        std::string relative;
        std::string expected;
    };
    const std::string home = realPathOf(tree.path("home"));
    const std::string disk = realPathOf(tree.path("disk"));
    const std::vector<Case> cases = {
        { "a plain file", someoneElse, home, "plain", home + "/plain" },
        { "a link to the owner's file", me, home, "linked", disk + "/moved" },
        { "a link to someone else's file", someoneElse, home, "linked", "" },
        { "a link into the caller's home", me, home, "intoCaller", "" },
        { "missing", me, home, "missing", "" },
        { "a step up and out of the folder", me, home, "../disk/moved", "" },
        { "an absolute path", me, home, "/plain", "" },
        { "a folder outside the home: its own steps only", someoneElse, disk, "moved", disk + "/moved" },
    };
    for (const Case &c : cases) {
        LinkRuleWalk walk(homeAt(tree.path("home"), c.owner, tree.path("caller")));
        EXPECT_EQ(walk.realPathBelow(c.folder, c.relative), c.expected) << c.name;
        EXPECT_EQ(walk.realPathBelow(c.folder, c.relative), c.expected) << c.name << " (asked again)";
    }
}

// Folders are opened one step at a time from the home, and what the rule
// says of a path holds for the folder opened: the same answers, and the
// folder the path names.
TEST_F(LinkRuleTest, OpenedFolderIsTheOneTheRuleAllows)
{
    tree.write("disk/folder/inner", "x");
    tree.write("home/sub/deeper/file", "x");
    tree.write("caller/folder/file", "x");
    ASSERT_EQ(::symlink(tree.path("disk/folder").c_str(), tree.path("home/folderLink").c_str()), 0);
    ASSERT_EQ(::symlink(tree.path("caller/folder").c_str(), tree.path("home/callerLink").c_str()), 0);
    const std::string root = tree.root();
    const std::vector<std::string> folders = {
        root + "/home",
        root + "/home/sub/deeper",
        root + "/home/./sub//deeper/",
        root + "/home/folderLink",
        root + "/home/callerLink",
        root + "/home/missing",
        root + "/home/plain",
        root + "/disk/folder",
        root + "/homeLink/sub",
        root + "/home/sub/../sub",
    };
    for (const uid_t owner : { me, someoneElse }) {
        const HomeContext context = homeAt(root + "/home", owner, root + "/caller");
        for (const std::string &folder : folders) {
            struct stat expected { };
            const bool isFolder = ::stat(folder.c_str(), &expected) == 0 && S_ISDIR(expected.st_mode);
            const UniqueFd opened = openFolder(context, folder);
            EXPECT_EQ(opened.isValid(), isFolder && followsLinkRule(context, folder)) << folder << " owner " << owner;
            struct stat got { };
            if (opened.isValid()) {
                ASSERT_EQ(::fstat(opened.get(), &got), 0);
                EXPECT_EQ(got.st_ino, expected.st_ino) << folder;
            }
        }
    }
}

// A folder of the home swapped again and again with a link to someone
// else's folder (as the home's owner could while root cleans the home):
// every folder opened is the home's own, never the one behind the link.
TEST_F(LinkRuleTest, FolderSwappedForALinkIsNeverOpenedThroughIt)
{
    tree.write("home/cache/entry", "x");
    tree.write("victim/precious", "x");
    ASSERT_EQ(::symlink(tree.path("victim").c_str(), tree.path("home/swap").c_str()), 0);
    struct stat own { };
    ASSERT_EQ(::stat(tree.path("home/cache").c_str(), &own), 0);
    const HomeContext context = homeAt(tree.root() + "/home", someoneElse);

    std::atomic<bool> stop { false };
    std::thread swapper([&] {
        const std::string a = tree.path("home/cache");
        const std::string b = tree.path("home/swap");
        while (!stop)
            ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    int opened = 0;
    int wrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const UniqueFd folder = openFolder(context, tree.path("home/cache"));
        struct stat got { };
        if (folder.isValid() && ::fstat(folder.get(), &got) == 0) {
            ++opened;
            wrong += got.st_ino != own.st_ino ? 1 : 0;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(wrong, 0) << "of " << opened << " folders opened";
}

} // namespace
