/*
 * Checks that deleting a file by name inside a folder removes regular files lying directly in it
 * and nothing else, and that a folder reached through a link is used only while it belongs to the
 * home's owner. The fixture puts a file to be kept beside the folder, with a link to it inside, so
 * a deletion that followed the link or climbed out would show as a lost file.
 */
#include <quillet/host/own_home.h>
#include <urlcache/kit/home_context.h>
#include <urlcache/kit/link_rule.h>
#include <urlcache/kit/safe_delete.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using quillet::urlcache::deleteFileInFolder;
using quillet::urlcache::HomeContext;
using quillet::urlcache::SafeDeleteResult;

namespace {

class SafeDeleteTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString();
        folder = root + "/cache";
        outside = root + "/precious";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0700), 0);
        std::ofstream(outside) << "keep me";
        std::ofstream(folder + "/entry_0") << "cached";
        ASSERT_EQ(::symlink(outside.c_str(), (folder + "/link_0").c_str()), 0);
    }
    bool exists(const std::string &path) const
    {
        // lstat looks at the link itself, so link_0 counts as present whatever has become of its
        // target.
        struct stat st { };
        return ::lstat(path.c_str(), &st) == 0;
    }

    QTemporaryDir m_dir;
    std::string root, folder, outside;
};

TEST_F(SafeDeleteTest, DeletesOnlyRegularFilesNamedInsideTheFolder)
{
    struct Case {
        const char *name;
        SafeDeleteResult expected;
    };
    // The cases run in turn on one folder and nothing is restored between them. A well-formed name
    // with no file gives NotFound, kept apart from the names that are Refused.
    const Case cases[] = {
        { "link_0", SafeDeleteResult::Refused }, // a link is neither followed nor removed
        { "sub", SafeDeleteResult::Refused }, // a folder
        { "../precious", SafeDeleteResult::Refused }, // leaves the folder
        { "sub/x", SafeDeleteResult::Refused },
        { "..", SafeDeleteResult::Refused },
        { "", SafeDeleteResult::Refused },
        { "missing_0", SafeDeleteResult::NotFound },
        { "entry_0", SafeDeleteResult::Deleted },
    };
    for (const Case &c : cases)
        EXPECT_EQ(deleteFileInFolder(quillet::host::ownHome(), folder, c.name), c.expected) << c.name;
    EXPECT_FALSE(exists(folder + "/entry_0"));
    EXPECT_TRUE(exists(folder + "/link_0"));
    EXPECT_TRUE(exists(folder + "/sub"));
    EXPECT_TRUE(exists(outside));
}

TEST_F(SafeDeleteTest, FolderBehindALinkOpensOnlyWhenItIsTheHomeOwners)
{
    const std::string linked = root + "/linked";
    ASSERT_EQ(::symlink(folder.c_str(), linked.c_str()), 0);
    // A cache moved to another disk of the same user.
    ASSERT_EQ(::lchown(folder.c_str(), quillet::host::ownHome().owner(), static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(deleteFileInFolder(quillet::host::ownHome(), linked, "entry_0"), SafeDeleteResult::Deleted);

    // The same folder once it belongs to someone else.
    std::ofstream(folder + "/entry_0") << "cached";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Giving a folder to another user needs root's privilege on Linux, so without it the test
    // stops here.
    ASSERT_EQ(::lchown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    // The same link and name were accepted a moment ago; only the folder's owner has changed. The
    // result is Failed, not Refused, because the folder is at issue and not the name.
    EXPECT_EQ(deleteFileInFolder(quillet::host::ownHome(), linked, "entry_0"), SafeDeleteResult::Failed);
    EXPECT_TRUE(exists(folder + "/entry_0"));
}

} // namespace
