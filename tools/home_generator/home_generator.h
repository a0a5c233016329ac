#pragma once
// A home with a generated profile of each engine asked for: Chromium,
// Firefox and GNOME Web, each with cached content, cookies and visited
// addresses.

#include <cstdint>
#include <string>
#include <vector>

namespace quillet::generator {

// What one engine's generated profile holds; all nought: no profile.
struct ProfileSize {
    std::uint64_t cached = 0; // cache entries (GNOME Web: records)
    std::uint64_t cookies = 0;
    std::uint64_t visited = 0; // visited addresses

    bool none() const { return cached == 0 && cookies == 0 && visited == 0; }
};

// The profiles of a home to generate, each engine's set in turn:
//   HomeProfiles().chromium({ 3000, 1000, 20000 }).firefox({ 800, 400, 2300 }).generate(home);
class HomeProfiles {
public:
    // `sparseEvery`: every n-th cache entry has range data too (0: none).
    HomeProfiles &chromium(ProfileSize size, std::uint64_t sparseEvery = 500);
    HomeProfiles &firefox(ProfileSize size);
    HomeProfiles &webkit(ProfileSize size);

    // Generates the profiles in `home`; returns the cache folders of those
    // generated, Chromium's, Firefox's, then GNOME Web's.
    std::vector<std::string> generate(const std::string &home) const;

private:
    ProfileSize m_chromium;
    std::uint64_t m_sparseEvery = 500;
    ProfileSize m_firefox;
    ProfileSize m_webkit;
};

} // namespace quillet::generator
