// Root cleaning another user's home while that user swaps the home's store
// folders with links to root's own folders, again and again (renameat2 with
// RENAME_EXCHANGE, as fast as the kernel allows): whatever the timing, no
// deletion and no read ever reaches through a link into root's folders.

#include "cli_home.h"
#include <files.h>
#include <tree_digest.h>

#include <firefox_writer/profile_generator.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

using clitest::CliRun;
using clitest::GeneratedHome;
using clitest::runCli;
using quillet::test_support::treeDigest;

namespace {

// Swaps each pair of names back and forth as the user `owner`, in a child
// process, until it is stopped.
class Swapper {
public:
    Swapper(std::vector<std::pair<std::string, std::string>> pairs, const passwd &owner)
        : m_pairs(std::move(pairs))
    {
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(owner.pw_gid) != 0 || ::setuid(owner.pw_uid) != 0)
            ::_exit(3);
        ::alarm(120); // never outlives a test that died
        for (;;) {
            for (const auto &[a, b] : m_pairs)
                ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        }
    }
    Swapper(const Swapper &) = delete;
    Swapper &operator=(const Swapper &) = delete;
    ~Swapper()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    pid_t m_pid = -1;
};

bool copyTree(const QString &from, const QString &to)
{
    return QProcess::execute("cp", { "-a", "--", from, to }) == 0;
}

TEST(CliRace, FoldersSwappedForLinksWhileDeletingNeverLetRootOutOfTheHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "cleaning another user's home needs root";
    const passwd *found = ::getpwnam("nobody");
    ASSERT_NE(found, nullptr);
    const passwd owner = *found;

    GeneratedHome home;
    const QString h = home.path();
    const QString firefoxProfile
        = QString::fromStdString(quillet::firefoxwriter::generatedProfileIn(h.toStdString()).profileDir);
    const QString firefoxCache
        = QString::fromStdString(quillet::firefoxwriter::generatedProfileIn(h.toStdString()).cacheDir);
    // Every folder a deletion opens: Chromium's profile and cache folder,
    // Firefox's profile and cache2 folder.
    const QStringList swapped = { home.chromiumUserData() + "/Default", h + "/.cache/chromium/Default/Cache/Cache_Data",
        firefoxProfile, firefoxCache };
    for (const QString &folder : swapped)
        ASSERT_TRUE(QDir(folder).exists()) << folder.toStdString();

    QTemporaryDir pristine;
    ASSERT_TRUE(copyTree(h + "/.", pristine.path()));
    // Root's own folders, each a copy of the home's folder it is swapped
    // with, so that every name a deletion looks for is there to be reached.
    QTemporaryDir victims;
    ASSERT_EQ(::chmod(victims.path().toLocal8Bit().constData(), 0700), 0);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < swapped.size(); ++i) {
        const QString victim = victims.path() + "/" + QString::number(i);
        ASSERT_TRUE(copyTree(swapped[i], victim));
        // One cookie of root's copies is renamed: listed, it would show a
        // read through a link.
        for (const auto &[file, table] :
            { std::pair { "/Cookies", "cookies" }, { "/cookies.sqlite", "moz_cookies" } }) {
            if (!QFile::exists(victim + file))
                continue;
            ASSERT_EQ(
                QProcess::execute("sqlite3",
                    { victim + file,
                        QStringLiteral("UPDATE %1 SET name = 'rootonly' WHERE rowid = (SELECT min(rowid) FROM %1)")
                            .arg(table) }),
                0);
        }
        pairs.emplace_back(swapped[i].toStdString(), (swapped[i] + ".swap").toStdString());
    }
    const auto rootsDigest = treeDigest(victims.path().toStdString());

    const auto prepareRound = [&] {
        QDir(h).removeRecursively();
        ASSERT_TRUE(copyTree(pristine.path(), h));
        for (int i = 0; i < swapped.size(); ++i)
            ASSERT_EQ(::symlink((victims.path() + "/" + QString::number(i)).toLocal8Bit().constData(),
                          pairs[static_cast<std::size_t>(i)].second.c_str()),
                0);
        quillet::test_support::giveToNobody(h.toStdString());
    };

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    int rounds = 0;
    while (rounds < 3 || std::chrono::steady_clock::now() < deadline) {
        prepareRound();
        if (HasFatalFailure())
            return;
        const Swapper swapper(pairs, owner);
        ASSERT_TRUE(swapper.running());
        // The home is the environment's, as an administrator cleaning it runs
        // the program (--home only ever reads).
        const CliRun listing = runCli({ "--format", "json" }, h, home.temp());
        const CliRun deletion = runCli({ "--delete", "--no-kept-sites" }, h, home.temp());
        EXPECT_LE(deletion.exitCode, 1) << deletion.err.constData();
        EXPECT_EQ(listing.exitCode, 0) << listing.err.constData();
        EXPECT_FALSE(listing.out.contains("rootonly")) << "a row was read from root's folder";
        ++rounds;
    }
    EXPECT_EQ(treeDigest(victims.path().toStdString()), rootsDigest) << "root's folders are as they were";
}

} // namespace
