#pragma once
// A large list of in-memory cache entries shaped like a real Chromium
// profile's: cache entries (some sparse or pinned), cookies and visited
// addresses, with every time stamp set except some expiry times.

#include <urlcache/source/cache_entry.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillet::bench {

inline std::vector<urlcache::CacheEntry> makeSyntheticEntries(std::size_t count)
{
    static constexpr std::uint32_t kTypes[] = { 0x1, 0x100001, 0x200001, 0x10001, 0x5 };
    std::vector<urlcache::CacheEntry> entries;
    entries.reserve(count);
    const std::uint64_t base = 133000000000000000ULL; // late 2022
    char hash[17];
    for (std::size_t i = 0; i < count; ++i) {
        urlcache::CacheEntry e;
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ULL);
        e.url = "https://cdn" + std::to_string(i % 97) + ".example.test/assets/v2/" + std::to_string(i) + ".js";
        e.localFileName = std::string("/home/user/.cache/chromium/Default/Cache/Cache_Data/") + hash + "_0";
        e.type = kTypes[i % 5];
        e.size = 1000 + (i * 7919) % 500000;
        e.lastModified = base + i * 10000000ULL;
        e.expires = i % 3 == 0 ? 0 : base + 86400ULL * 10000000ULL + i;
        e.lastAccess = base + i * 20000000ULL;
        e.lastSync = base + i * 15000000ULL;
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace quillet::bench
