#pragma once
// Whether a Firefox profile is in use. A running Firefox holds a POSIX write
// lock on <profile>/.parentlock; the "lock" symbolic link survives even a clean
// shutdown and proves nothing on its own. The lock is only ever tested with
// F_GETLK: taking it, even briefly, can make a starting Firefox refuse the profile.

#include <string>

namespace quillet::urlcache::firefox {

enum class ProfileLock {
    Free, // no Firefox has the profile open (or its lock is stale)
    Held, // another process holds the lock, or the profile could not be tested
};

ProfileLock profileLockState(const std::string &profileDir);

} // namespace quillet::urlcache::firefox
