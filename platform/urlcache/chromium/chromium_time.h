#pragma once
// Chromium keeps times as microseconds since 1601 (the base of FILETIME).
// They come from files and may be anything, so they are clamped to the years
// 1601 to 9999 before any arithmetic; 0 and less stay 0 ("none").

#include <urlcache/source/cache_entry.h>

#include <algorithm>
#include <cstdint>

namespace quillet::urlcache::chromium {

// 9999-12-31 23:59:59 UTC in microseconds since 1601.
inline constexpr std::int64_t kLatestChromiumTime = (253402300799LL + plat::kSecondsFrom1601To1970) * 1000000LL;
// Microseconds between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kUnixEpochInChromiumTime = plat::kSecondsFrom1601To1970 * 1000000LL;

inline constexpr std::int64_t clampChromiumTime(std::int64_t micros1601)
{
    return std::clamp<std::int64_t>(micros1601, 0, kLatestChromiumTime);
}

inline constexpr std::uint64_t fileTimeFromChromiumTime(std::int64_t micros1601)
{
    return fileTimeFromMicros1601(clampChromiumTime(micros1601));
}

// Microseconds since 1970 (negative before it) of a clamped Chromium time.
inline constexpr std::int64_t unixMicrosFromChromiumTime(std::int64_t micros1601)
{
    return clampChromiumTime(micros1601) - kUnixEpochInChromiumTime;
}

} // namespace quillet::urlcache::chromium
