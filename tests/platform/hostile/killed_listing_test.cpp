// Copies of the cookie and history databases never outlive the program:
// a listing ended by SIGINT, SIGTERM or SIGHUP, or by a normal exit with the
// walk still open, leaves none; one ended by SIGKILL leaves them only until
// the next start, which sweeps them.

#include "hostile_home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace quillet::test_support;
namespace fs = std::filesystem;

namespace {

// One run of the listing child with its own runtime folder.
class ListingChild {
public:
    ListingChild(const std::string &runtimeDir, const char *argument = nullptr)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], STDIN_FILENO);
            ::dup2(fromChild[1], STDOUT_FILENO);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
            ::execl(QUILLET_LISTING_CHILD, QUILLET_LISTING_CHILD, argument, static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_input = toChild[1];
        m_output = fromChild[0];
    }
    ~ListingChild()
    {
        ::close(m_input);
        ::close(m_output);
        if (!m_reaped)
            ::kill(m_pid, SIGKILL), wait();
    }
    pid_t pid() const { return m_pid; }
    // The first line the child prints.
    std::string line()
    {
        std::string text;
        char c = 0;
        while (::read(m_output, &c, 1) == 1 && c != '\n')
            text.push_back(c);
        return text;
    }
    void closeInput() { ::close(m_input), m_input = -1; }
    int wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_reaped = false;
};

std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry &item : fs::directory_iterator(folder, error))
        names.push_back(item.path().filename().string());
    return names;
}

class KilledListingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_EQ(::chmod(runtime().c_str(), 0700), 0);
    }
    std::string runtime() const { return m_runtime.path().toStdString(); }
    std::string snapshots() const { return runtime() + "/quillet"; }
    std::string folderOf(pid_t pid) const { return snapshots() + "/snapshot-" + std::to_string(pid); }

    HostileHome m_home;
    QTemporaryDir m_runtime;
};

TEST_F(KilledListingTest, CleanEndsLeaveNoCopy)
{
    struct Case {
        const char *name;
        int signal; // 0: a normal exit with the walk still open
    };
    for (const Case &c :
        { Case { "SIGTERM", SIGTERM }, Case { "SIGINT", SIGINT }, Case { "SIGHUP", SIGHUP }, Case { "exit", 0 } }) {
        ListingChild child(runtime());
        ASSERT_EQ(child.line(), "ready") << c.name;
        // The walk holds copies of Cookies, History, cookies.sqlite and places.sqlite.
        EXPECT_EQ(namesIn(folderOf(child.pid())).size(), 4u) << c.name;
        for (const std::string &slot : namesIn(folderOf(child.pid())))
            EXPECT_TRUE(fs::exists(folderOf(child.pid()) + '/' + slot + "/database")) << c.name;
        if (c.signal != 0)
            ASSERT_EQ(::kill(child.pid(), c.signal), 0);
        else
            child.closeInput();
        const int status = child.wait();
        if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << " status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
        }
        EXPECT_FALSE(fs::exists(folderOf(child.pid()))) << c.name;
    }
    EXPECT_TRUE(namesIn(snapshots()).empty());
}

TEST_F(KilledListingTest, NextStartSweepsWhatAKilledListingLeft)
{
    pid_t killed = 0;
    {
        ListingChild child(runtime());
        ASSERT_EQ(child.line(), "ready");
        killed = child.pid();
        ASSERT_EQ(::kill(killed, SIGKILL), 0);
        child.wait();
    }
    ASSERT_TRUE(fs::exists(folderOf(killed))) << "SIGKILL cannot be caught";
    // A live process's folder is left alone however old it is.
    const std::string live = snapshots() + "/snapshot-1";
    ASSERT_TRUE(fs::create_directories(live + "/0"));

    ListingChild next(runtime(), "--once");
    EXPECT_EQ(next.line(), std::to_string(HostileAddresses::all().size()));
    EXPECT_TRUE(WIFEXITED(next.wait()));
    EXPECT_FALSE(fs::exists(folderOf(killed)));
    EXPECT_TRUE(fs::exists(live + "/0"));
    EXPECT_EQ(namesIn(snapshots()), std::vector<std::string> { "snapshot-1" });
}

} // namespace
