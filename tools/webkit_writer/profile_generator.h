#pragma once
// Writes a large synthetic WebKitGTK profile under a home folder, laid out as
// Epiphany keeps it: the network cache in ~/.cache/<program>/WebKitCache,
// cookies.sqlite and ephy-history.db in ~/.local/share/<program>.

#include <cstdint>
#include <string>

namespace quillet::webkitwriter {

struct ProfileOptions {
    std::string home;
    std::string program = "epiphany";
    std::uint64_t records = 1000; // cache records
    std::uint64_t blobEvery = 3; // every n-th record has its body in Blobs/ (0: none)
    std::uint64_t cookies = 100;
    std::uint64_t historyUrls = 1000;
    std::uint32_t seed = 1;
};

struct GeneratedProfile {
    std::string cacheDir; // the WebKitCache folder
    std::string recordsDir; // its Version 17/Records folder
    std::string cookiesPath;
    std::string historyPath;
};

// Throws std::runtime_error when a file cannot be written.
GeneratedProfile generateWebKitProfile(const ProfileOptions &options);

} // namespace quillet::webkitwriter
