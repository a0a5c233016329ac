/*
 * Checks the answer to whether a process other than the caller holds a file of a store open, asked
 * once through a free function and repeatedly through a table that remembers its readings. The
 * fixture lays out two folders with similar names and a link to one of them, and child processes
 * hold files there while the questions are asked. The table test depends on its order: the late
 * child is forked before the first question and opens its file only after the first readings.
 */
#include <urlcache/kit/open_file_holders.h>

#include <file_holder.h>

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
        // Its path begins with the characters of /store, so comparing bare string prefixes would
        // wrongly count a file here as the store's.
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

    // Must stay alive through the table below: the cases that expect true all rest on this one
    // open file.
    FileHolder holder(root + "/store/Cookies");
    ASSERT_TRUE(holder.opened());
    struct Case {
        const char *name;
        std::vector<std::string> paths;
        uid_t owner;
        bool held;
    };
    // One holder serves all cases. A missing path neither matches nor ends the search, since {
    // missing, store } still gives true, and me + 1 turns the held folder false because the owner
    // limits which processes count.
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
    // Same file and owner as a held case above; only the process differs, being the one that asks.
    std::ifstream own(root + "/store/Cookies");
    ASSERT_TRUE(own.is_open());
    EXPECT_FALSE(heldOpenByOtherProcess({ root + "/store" }, ::geteuid()));
}

} // namespace

namespace {

using quillet::urlcache::OpenFileTable;

// A child process that is already running when it is told to open a file,
// and holds it open until it ends.
class LateOpener {
public:
    explicit LateOpener(const std::string &path)
    {
        if (::pipe(m_go) != 0 || ::pipe(m_done) != 0)
            return;
        m_pid = ::fork();
        // The child reads two bytes in its life: the first makes it open the file and report 'y'
        // or 'n', the second lets it end. It leaves through _exit, so the exit handlers and
        // buffered output inherited from the test program do not run twice.
        if (m_pid == 0) {
            char byte = 0;
            (void)::read(m_go[0], &byte, 1);
            const int fd = ::open(path.c_str(), O_RDONLY);
            byte = fd >= 0 ? 'y' : 'n';
            (void)::write(m_done[1], &byte, 1);
            (void)::read(m_go[0], &byte, 1);
            ::_exit(0);
        }
    }
    ~LateOpener()
    {
        if (m_pid <= 0)
            return;
        (void)::write(m_go[1], "q", 1);
        ::waitpid(m_pid, nullptr, 0);
        for (const int fd : { m_go[0], m_go[1], m_done[0], m_done[1] })
            ::close(fd);
    }
    LateOpener(const LateOpener &) = delete;
    LateOpener &operator=(const LateOpener &) = delete;

    // Returns once the child has reported, so the file is already open at the caller's next
    // question. Call it once, as the next byte ends the child.
    bool open()
    {
        char byte = 0;
        return ::write(m_go[1], "o", 1) == 1 && ::read(m_done[0], &byte, 1) == 1 && byte == 'y';
    }

private:
    pid_t m_pid = -1;
    int m_go[2] = { -1, -1 };
    int m_done[2] = { -1, -1 };
};

// Between two full readings the table reads only the processes started
// since and those that held a file: an application that starts is seen at
// once, and so is one that lets its files go. Only a process that was running
// already and opens a file later waits for the next full reading.
TEST_F(OpenFileHoldersTest, TableSeesProcessesStartedSinceItsLastFullReading)
{
    const uid_t me = ::geteuid();
    LateOpener late(root + "/store-other/Cookies");
    // An hour keeps a second full reading out of this test, while the zero interval below leaves
    // one due at each question.
    OpenFileTable lasting(me, std::chrono::hours(1));
    OpenFileTable fresh(me, std::chrono::milliseconds(0));
    EXPECT_FALSE(lasting.heldOpenByOtherProcess({ root + "/store" }));
    EXPECT_FALSE(fresh.heldOpenByOtherProcess({ root + "/store" }));
    EXPECT_FALSE(lasting.heldOpenByOtherProcess({ root + "/store-other" }));

    {
        FileHolder holder(root + "/store/Cookies");
        ASSERT_TRUE(holder.opened());
        EXPECT_TRUE(lasting.heldOpenByOtherProcess({ root + "/store" })) << "a process started since";
        EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/store" }));
        EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/link" }));
        EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/missing", root + "/store/Cookies" }));
        EXPECT_FALSE(fresh.heldOpenByOtherProcess({ root + "/store-other" }));
        EXPECT_FALSE(fresh.heldOpenByOtherProcess({ root + "/missing" }));
        OpenFileTable later(me);
        EXPECT_TRUE(later.heldOpenByOtherProcess({ root + "/store" }));
        EXPECT_FALSE(OpenFileTable(me + 1).heldOpenByOtherProcess({ root + "/store" })) << "another user's processes";
    }
    EXPECT_FALSE(lasting.heldOpenByOtherProcess({ root + "/store" })) << "the holder has gone";

    ASSERT_TRUE(late.open());
    // The late child held nothing at the first readings, so only a new full reading finds it.
    EXPECT_TRUE(fresh.heldOpenByOtherProcess({ root + "/store-other" }));
    EXPECT_FALSE(lasting.heldOpenByOtherProcess({ root + "/store-other" }))
        << "a process read before, until the next full reading";
}

} // namespace
