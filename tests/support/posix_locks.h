#pragma once
// The POSIX record locks a process holds on a file, read from /proc/locks:
// how a test sees whether SQLite's locks are still in place, from outside
// SQLite and without opening the file (which would itself drop them).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillet::test_support {

struct HeldLock {
    std::int64_t first = 0;
    std::int64_t last = -1; // -1: to the end of the file
    bool write = false;
};

// The locks `pid` holds on the file at `path` (granted ones, not waiters);
// empty when the file is not there.
std::vector<HeldLock> locksHeldOn(const std::string &path, pid_t pid);

// Whether one of `locks` covers byte `offset`.
bool coversByte(const std::vector<HeldLock> &locks, std::int64_t offset);

} // namespace quillet::test_support
