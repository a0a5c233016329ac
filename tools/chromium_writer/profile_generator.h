#pragma once
// Writes a large synthetic Chromium profile under a home folder: valid
// simple-cache entries with their index, a Cookies and a History database,
// `Local State` and `Preferences`, laid out where the browser keeps them.

#include <cstdint>
#include <string>

namespace quillet::writer {

struct ProfileOptions {
    std::string home; // $HOME of the generated user
    std::string browser = "chromium"; // user-data folder under ~/.config
    std::string profile = "Default";
    std::uint64_t cacheEntries = 1000;
    std::uint64_t cookies = 200;
    std::uint64_t historyUrls = 3000;
    std::uint64_t sparseEvery = 500; // every n-th cache entry also has range data (0: none)
    std::uint32_t seed = 1;
};

struct GeneratedProfile {
    std::string cacheDir;
    std::string cookiesPath;
    std::string historyPath;
    std::uint64_t cacheBytes = 0;
};

// Throws std::runtime_error when a file cannot be written.
GeneratedProfile generateChromiumProfile(const ProfileOptions &options);

} // namespace quillet::writer
