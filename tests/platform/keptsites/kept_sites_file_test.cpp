// Reading and writing the kept-sites file: what counts as damaged, and that
// a write replaces the file whole, keeping its owner and mode.

#include <keptsites/kept_sites_file.h>

#include <scoped_environment.h>
#include <temp_tree.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using quillet::keptsites::defaultListPath;
using quillet::keptsites::loadList;
using quillet::keptsites::saveList;
using quillet::test_support::ScopedEnvironment;
using quillet::test_support::TempTree;

namespace {

// Returns the permission bits together with the set-id and sticky bits. The mask drops the file
// type, so results compare directly with values such as 0600. stat follows links, so a link
// reports the mode of its target. If stat fails, the expectation records it and the zeroed struct
// makes the result 0.
unsigned modeOf(const std::string &path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(KeptSitesFile, ThePathFollowsTheConfigurationFolder)
{
    {
        // The inner block ends this override before the fallback cases below set the same variable
        // to other values.
        ScopedEnvironment config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(defaultListPath(), QStringLiteral("/somewhere/config/quillet/kept-sites"));
    }
    ScopedEnvironment home("HOME", "/home/someone");
    // A null, an empty string and a relative path must all lead to the folder under HOME. The XDG
    // base directory rules call for this: an empty value counts as unset and a relative one is
    // ignored.
    for (const char *config : { static_cast<const char *>(nullptr), "", "relative/config" }) {
        ScopedEnvironment unset("XDG_CONFIG_HOME", config);
        EXPECT_EQ(defaultListPath(), QStringLiteral("/home/someone/.config/quillet/kept-sites"));
    }
}

TEST(KeptSitesFile, NoFileKeepsNothingUnlessTheFileWasNamed)
{
    const TempTree tree;
    const QString missing = QString::fromStdString(tree.path("kept-sites"));
    const auto loaded = loadList(missing);
    EXPECT_FALSE(loaded.isDamaged());
    EXPECT_FALSE(loaded.exists);
    EXPECT_TRUE(loaded.sites.isEmpty());

    // With false as the second argument the same missing path turns from an empty list into an
    // error, so a mistyped path that someone gave on purpose does not pass for a list that keeps
    // nothing.
    const auto named = loadList(missing, false);
    EXPECT_TRUE(named.isDamaged());
    EXPECT_TRUE(named.error.contains(QStringLiteral("No such file"))) << named.error.toStdString();
}

TEST(KeptSitesFile, AFileThatCannotBeReadWholeIsDamaged)
{
    const TempTree tree;
    tree.makeFolder("folder");
    // The lengths are given because a plain C string would end at the first NUL. Here 12 bytes of
    // a good line, two bytes that UTF-8 cannot hold and a newline make 15. The next file has 12 +
    // 1 + 1 = 14.
    tree.write("binary", std::string("example.org\n\xff\xfe\n", 15));
    tree.write("nul", std::string("example.org\n\0\n", 14));
    // One byte over the limit. The content is a single long comment, so only the size can be the
    // reason for refusing it.
    tree.write("large", std::string(4 * 1024 * 1024 + 1, '#'));
    // Opening a FIFO for reading normally blocks until a writer comes, and no writer comes here. A
    // load that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    // The target is not created, so a plain open would fail just as for a missing file. The link
    // itself exists, though, and that must make the result damaged rather than empty.
    ASSERT_EQ(::symlink(tree.path("gone").c_str(), tree.path("dangling").c_str()), 0);
    const struct {
        const char *name;
        const char *error;
    } cases[] = {
        { "folder", "it is a folder" }, { "binary", "it is not UTF-8 text" }, { "nul", "it is not UTF-8 text" },
        { "large", "larger than 4 MB" }, { "fifo", "it is not a regular file" }, // and no wait for a writer
        { "dangling", "it is a link to nothing" }, // someone meant a list there
    };
    for (const auto &c : cases) {
        const auto loaded = loadList(QString::fromStdString(tree.path(c.name)));
        EXPECT_TRUE(loaded.error.contains(QString::fromLatin1(c.error)))
            << c.name << ": " << loaded.error.toStdString();
        // Two of the files start with a good example.org line. It must not be taken over either,
        // since a damaged file gives no sites at all.
        EXPECT_TRUE(loaded.sites.isEmpty()) << c.name;
    }
}

TEST(KeptSitesFile, AFileWithoutReadPermissionIsDamaged)
{
    const TempTree tree;
    tree.write("closed", "example.org\n");
    ASSERT_EQ(::chmod(tree.path("closed").c_str(), 0), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file of mode 0";
    EXPECT_TRUE(loadList(QString::fromStdString(tree.path("closed"))).error.contains(QStringLiteral("Permission")));
}

TEST(KeptSitesFile, ABadLineLeavesTheRestOfTheFileInForce)
{
    const TempTree tree;
    // The literal is split after the byte order mark because a \x escape swallows all hex digits
    // that follow, and the e of example is one. The mark must not become part of the first line,
    // or example.org would not match below.
    tree.write("kept-sites",
        "\xEF\xBB\xBF"
        "example.org\nco.uk\n");
    const auto loaded = loadList(QString::fromStdString(tree.path("kept-sites")));
    EXPECT_FALSE(loaded.isDamaged());
    ASSERT_EQ(loaded.problems.size(), 1U);
    EXPECT_EQ(loaded.problems[0].line, 2);
    EXPECT_TRUE(loaded.sites.keepsAddress(std::string_view("https://example.org/")));
}

TEST(KeptSitesFile, SavingMakesTheFolderAndAPrivateFile)
{
    const TempTree tree;
    const std::string path = tree.path("config/quillet/kept-sites");
    // An empty string means success; any other text is the problem. The given text has no final
    // newline, and the bytes read back further down show that saving adds one.
    EXPECT_EQ(
        saveList(QString::fromStdString(path), QStringLiteral("example.org\n# ünïcode\nmail.example.net")), QString());
    EXPECT_EQ(modeOf(path), 0600U);
    EXPECT_EQ(modeOf(tree.path("config/quillet")), 0700U);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("example.org\n# \xC3\xBCn\xC3\xAF"
                   "code\nmail.example.net\n"));
    // Hidden files are listed too, so a temporary file left beside the list would show up here.
    EXPECT_EQ(QDir(QString::fromStdString(tree.path("config/quillet"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("kept-sites") });
}

// Replacing a file by renaming over its path would turn a link into a plain file. The write
// therefore has to land on the target of the link, with the link left in place and the old content
// gone.
TEST(KeptSitesFile, SavingReplacesTheFileBehindALinkAndKeepsItsMode)
{
    const TempTree tree;
    tree.write("dotfiles/kept-sites", "old.example\n");
    // 0640 differs from the 0600 that a newly made list gets, so finding it after the save proves
    // that the mode was carried over.
    ASSERT_EQ(::chmod(tree.path("dotfiles/kept-sites").c_str(), 0640), 0);
    tree.makeFolder("config/quillet");
    const std::string link = tree.path("config/quillet/kept-sites");
    ASSERT_EQ(::symlink(tree.path("dotfiles/kept-sites").c_str(), link.c_str()), 0);

    EXPECT_EQ(saveList(QString::fromStdString(link), QStringLiteral("new.example\n")), QString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_EQ(modeOf(tree.path("dotfiles/kept-sites")), 0640U);
    const auto loaded = loadList(QString::fromStdString(link));
    EXPECT_TRUE(loaded.sites.keepsAddress(std::string_view("https://new.example/")));
    EXPECT_FALSE(loaded.sites.keepsAddress(std::string_view("https://old.example/")));
    EXPECT_EQ(QDir(QString::fromStdString(tree.path("dotfiles"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(KeptSitesFile, AFailedSaveLeavesTheOldListAndNoTemporaryFile)
{
    const TempTree tree;
    tree.makeFolder("config/quillet/kept-sites"); // a folder where the file should be
    const QString problem
        = saveList(QString::fromStdString(tree.path("config/quillet/kept-sites")), QStringLiteral("example.org"));
    EXPECT_TRUE(problem.contains(QStringLiteral("not a regular file"))) << problem.toStdString();
    // Only files are counted, so the folder named kept-sites does not appear, and a count of 0
    // means that no temporary file stayed behind.
    EXPECT_EQ(
        QDir(QString::fromStdString(tree.path("config/quillet"))).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

} // namespace
