#pragma once
// Generates a large Firefox profile in a home folder: profiles.ini, a disk
// cache of cache2 entry files, and cookie and history databases, all in
// Firefox's formats. For the benchmarks and for trying the viewer on a big store.

#include <cstddef>
#include <string>

namespace quillet::firefoxwriter {

struct GeneratedCounts {
    std::size_t cacheEntries = 100000;
    std::size_t places = 300000; // each with one or two visits
    std::size_t cookies = 5000;
};

struct GeneratedProfile {
    std::string profileDir;
    std::string cacheDir; // the cache2 folder
};

// Writes into `home` as Firefox ESR lays out a new profile. The content is
// fixed by the counts: the same counts give the same files.
GeneratedProfile generateFirefoxProfile(const std::string &home, const GeneratedCounts &counts);

// Where generateFirefoxProfile() puts the profile inside `home`.
GeneratedProfile generatedProfileIn(const std::string &home);

} // namespace quillet::firefoxwriter
