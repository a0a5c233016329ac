#pragma once
// The home a listing benchmark lists: one given, or one it generates.

#include "bench_clock.h"
#include "home_generator.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace quillet::bench {

// The home to list: `home` when one is given (an existing generated home),
// otherwise `profiles` generated in `folder`, with a line that tells what
// they hold (`size`, its cached entries called `cachedName`).
inline std::string listingHome(const std::string &home, const std::string &folder,
    const generator::HomeProfiles &profiles, const generator::ProfileSize &size, const char *cachedName)
{
    if (!home.empty())
        return home;
    const auto start = std::chrono::steady_clock::now();
    profiles.generate(folder);
    std::printf("generated %llu %s, %llu cookies, %llu history URLs in %.1f s\n",
        static_cast<unsigned long long>(size.cached), cachedName, static_cast<unsigned long long>(size.cookies),
        static_cast<unsigned long long>(size.visited), secondsSince(start));
    return folder;
}

} // namespace quillet::bench
