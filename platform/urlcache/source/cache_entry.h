#pragma once
// One entry of the URL cache as a source reports it, before it becomes a record.

#include <win_types.h>

#include <cstdint>
#include <string>
#include <utility>

namespace quillet::urlcache {

struct CacheEntry {
    std::string url; // the address, UTF-8
    std::string localFileName; // full path of the file that holds the entry, UTF-8
    // What tells the entry from others of the same address in its store
    // (entry_key.h); empty when the address alone does.
    std::string key;
    std::uint32_t type = 0; // cache-entry-type flags
    std::uint64_t size = 0; // bytes
    // FILETIME values: 100 ns since 1601-01-01 UTC; 0 when unknown.
    std::uint64_t lastModified = 0;
    std::uint64_t expires = 0;
    std::uint64_t lastAccess = 0;
    std::uint64_t lastSync = 0;

    // Makes the entry blank, as a new one is, but keeps its texts' buffers so
    // a walk can read entry after entry without allocating.
    void reset()
    {
        std::string keptUrl = std::move(url);
        std::string keptFileName = std::move(localFileName);
        std::string keptKey = std::move(key);
        *this = CacheEntry();
        url = std::move(keptUrl);
        url.clear();
        localFileName = std::move(keptFileName);
        localFileName.clear();
        key = std::move(keptKey);
        key.clear();
    }
    bool operator==(const CacheEntry &) const = default;
};

// 100 ns intervals between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kUnixEpochAsFileTime = plat::kSecondsFrom1601To1970 * 10'000'000;

// Converts microseconds since 1601 (the base of Chromium's stores) to a FILETIME value.
inline constexpr std::uint64_t fileTimeFromMicros1601(std::int64_t micros)
{
    return micros <= 0 ? 0 : static_cast<std::uint64_t>(micros) * 10u;
}

// About the year 30000 in microseconds since 1970: later than any real time,
// far from overflow. Times read from damaged files stop there.
inline constexpr std::int64_t kLatestUnixMicrosAsFileTime = 900000000000000000;

// Converts microseconds since 1970 to a FILETIME value; 0 and earlier give 0.
inline constexpr std::uint64_t fileTimeFromUnixMicros(std::int64_t micros)
{
    return micros <= 0
        ? 0
        : static_cast<std::uint64_t>(
            (micros < kLatestUnixMicrosAsFileTime ? micros : kLatestUnixMicrosAsFileTime) * 10 + kUnixEpochAsFileTime);
}

// Converts seconds since 1970 to a FILETIME value; 0 and earlier give 0.
inline constexpr std::uint64_t fileTimeFromUnixSeconds(std::int64_t seconds)
{
    constexpr std::int64_t latest = kLatestUnixMicrosAsFileTime / 1000000;
    return seconds <= 0 ? 0 : fileTimeFromUnixMicros((seconds < latest ? seconds : latest) * 1000000);
}

} // namespace quillet::urlcache
