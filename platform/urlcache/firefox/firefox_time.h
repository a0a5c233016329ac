#pragma once
// Firefox's time stamps as FILETIME values. Values come from files that may be
// damaged, so they are clamped before the arithmetic could overflow.

#include <urlcache/source/cache_entry.h>

#include <algorithm>
#include <cstdint>

namespace quillet::urlcache::firefox {

// About the year 30000: later than any real time, far from overflow.
inline constexpr std::int64_t kLatestUnixMicros = 900000000000000000;

// Microseconds since 1970 (PRTime, as in places.sqlite and cookies.sqlite).
inline constexpr std::uint64_t fileTimeFromPrTime(std::int64_t micros)
{
    return fileTimeFromUnixMicros(std::min(micros, kLatestUnixMicros));
}

// A cookie's expiry: milliseconds since 1970 in current databases, seconds in
// older ones. A value below 10^11 is read as seconds (as milliseconds it would
// fall in 1973, as seconds it reaches the year 5138).
inline constexpr std::uint64_t fileTimeFromCookieExpiry(std::int64_t expiry)
{
    if (expiry <= 0)
        return 0;
    const std::int64_t limitMillis = kLatestUnixMicros / 1000;
    const std::int64_t millis = expiry < 100000000000 ? expiry * 1000 : std::min(expiry, limitMillis);
    return fileTimeFromPrTime(millis * 1000);
}

} // namespace quillet::urlcache::firefox
