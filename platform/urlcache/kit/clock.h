#pragma once
// The one clock that file times are compared with.

#include <sys/stat.h>

#include <cstdint>

namespace quillet::urlcache {

// The wall clock in nanoseconds since 1970, the clock file times are taken from.
std::int64_t wallClockNs();

// A folder that changed this shortly before it was read may change again
// within the same tick of the file system's clock, unseen.
inline constexpr std::int64_t kFolderQuietNs = 1'000'000'000;

// A file time in nanoseconds since 1970.
inline std::int64_t nanoseconds(const timespec &time)
{
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace quillet::urlcache
