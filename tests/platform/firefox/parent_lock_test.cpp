// Whether a profile is in use, from the fcntl lock on .parentlock.

#include <lock_holder.h>
#include <temp_tree.h>
#include <urlcache/firefox/parent_lock.h>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillet::test_support;

namespace {

using quillet::urlcache::firefox::ProfileLock;
using quillet::urlcache::firefox::profileLockState;

TEST(ParentLock, NoLockFileMeansFree)
{
    TempTree profile;
    EXPECT_EQ(profileLockState(profile.root()), ProfileLock::Free);
}

// The "lock" link outlives a clean shutdown; only the fcntl lock counts.
TEST(ParentLock, LeftoverLockLinkWithUnlockedFileIsFree)
{
    TempTree profile;
    profile.write(".parentlock", "");
    ASSERT_EQ(::symlink("127.0.0.1:+1", profile.path("lock").c_str()), 0);
    EXPECT_EQ(profileLockState(profile.root()), ProfileLock::Free);
}

TEST(ParentLock, LockHeldByAnotherProcessMeansInUse)
{
    TempTree profile;
    profile.write(".parentlock", "");
    {
        LockHolder firefox(profile.path(".parentlock"));
        EXPECT_EQ(profileLockState(profile.root()), ProfileLock::Held);
        EXPECT_EQ(profileLockState(profile.root()), ProfileLock::Held);
    }
    // Once the holder is gone, the same file is free again.
    EXPECT_EQ(profileLockState(profile.root()), ProfileLock::Free);
}

// Had the check taken the lock and kept it, a later Firefox could not take it.
TEST(ParentLock, CheckingLeavesTheLockFreeForFirefox)
{
    TempTree profile;
    profile.write(".parentlock", "");
    ASSERT_EQ(profileLockState(profile.root()), ProfileLock::Free);
    EXPECT_NO_THROW(LockHolder firefox(profile.path(".parentlock")));
    EXPECT_EQ(profile.exists(".parentlock"), true);
}

TEST(ParentLock, LockFileThatIsASymbolicLinkIsNotFollowed)
{
    TempTree profile;
    profile.write("elsewhere", "");
    ASSERT_EQ(::symlink(profile.path("elsewhere").c_str(), profile.path(".parentlock").c_str()), 0);
    LockHolder firefox(profile.path("elsewhere"));
    // Not followed, so it cannot be tested: treated as in use, the safe answer.
    EXPECT_EQ(profileLockState(profile.root()), ProfileLock::Held);
}

} // namespace
