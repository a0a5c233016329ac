#include "urlcache/kit/open_file_holders.h"

#include "file_holder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillet::test_support;

using quillet::urlcache::heldOpenByOtherProcess;

namespace {

class OpenFileHoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString();
        ASSERT_EQ(::mkdir((root + "/store").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((root + "/store-other").c_str(), 0700), 0);
        std::ofstream(root + "/store/Cookies") << "x";
        std::ofstream(root + "/store-other/Cookies") << "x";
        ASSERT_EQ(::symlink((root + "/store").c_str(), (root + "/link").c_str()), 0);
    }

    QTemporaryDir m_dir;
    std::string root;
};

TEST_F(OpenFileHoldersTest, AnswersWhetherAnotherProcessHoldsAFileOfTheStore)
{
    const uid_t me = ::geteuid();
    EXPECT_FALSE(heldOpenByOtherProcess({ root + "/store" }, me)) << "nobody holds it yet";

    FileHolder holder(root + "/store/Cookies");
    ASSERT_TRUE(holder.opened());
    struct Case {
        const char *name;
        std::vector<std::string> paths;
        uid_t owner;
        bool held;
    };
    const Case cases[] = {
        { "the folder", { root + "/store" }, me, true },
        { "the file itself", { root + "/store/Cookies" }, me, true },
        { "the folder through a link", { root + "/link" }, me, true },
        { "one of several paths", { root + "/missing", root + "/store" }, me, true },
        { "a folder whose name only starts alike", { root + "/store-other" }, me, false },
        { "a path that does not exist", { root + "/missing" }, me, false },
        { "another user's processes", { root + "/store" }, me + 1, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(heldOpenByOtherProcess(c.paths, c.owner), c.held) << c.name;

    holder.stop();
    EXPECT_FALSE(heldOpenByOtherProcess({ root + "/store" }, me)) << "the holder has gone";
}

TEST_F(OpenFileHoldersTest, OwnOpenFilesDoNotCount)
{
    std::ifstream own(root + "/store/Cookies");
    ASSERT_TRUE(own.is_open());
    EXPECT_FALSE(heldOpenByOtherProcess({ root + "/store" }, ::geteuid()));
}

} // namespace

namespace {

using quillet::urlcache::OpenFileTable;

// The table reads /proc once and answers every store from that reading until it is too old.
TEST_F(OpenFileHoldersTest, TableAnswersFromOneReadingUntilItIsTooOld)
{
    const uid_t me = ::geteuid();
    OpenFileTable lasting(me, std::chrono::hours(1));
    OpenFileTable fresh(me, std::chrono::milliseconds(0));
    EXPECT_FALSE(lasting.heldOpenByOtherProcess({ root + "/store" }));
    EXPECT_FALSE(fresh.heldOpenByOtherProcess({ root + "/store" }));

    FileHolder holder(root + "/store/Cookies");
    ASSERT_TRUE(holder.opened());
    EXPECT_FALSE(lasting.heldOpenByOtherProcess({ root + "/store" })) << "answered from the first reading";
    EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/store" }));
    EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/link" }));
    EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/missing", root + "/store/Cookies" }));
    EXPECT_FALSE(fresh.heldOpenByOtherProcess({ root + "/store-other" }));
    EXPECT_FALSE(fresh.heldOpenByOtherProcess({ root + "/missing" }));
    OpenFileTable later(me);
    EXPECT_TRUE(later.heldOpenByOtherProcess({ root + "/store" }));
    EXPECT_FALSE(OpenFileTable(me + 1).heldOpenByOtherProcess({ root + "/store" })) << "another user's processes";
}

} // namespace
