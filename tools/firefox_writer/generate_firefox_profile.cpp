// Writes a large Firefox profile into a home folder, e.g.
//   quillet-gen-firefox-profile /tmp/bighome --entries 100000 --places 300000
// then: HOME=/tmp/bighome quillet

#include "profile_generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <home> [--entries N] [--places N] [--cookies N]\n", argv[0]);
        return 2;
    }
    quillet::firefoxwriter::GeneratedCounts counts;
    for (int i = 2; i + 1 < argc; i += 2) {
        const auto value = static_cast<std::size_t>(std::strtoull(argv[i + 1], nullptr, 10));
        if (std::strcmp(argv[i], "--entries") == 0)
            counts.cacheEntries = value;
        else if (std::strcmp(argv[i], "--places") == 0)
            counts.places = value;
        else if (std::strcmp(argv[i], "--cookies") == 0)
            counts.cookies = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    try {
        const auto profile = quillet::firefoxwriter::generateFirefoxProfile(argv[1], counts);
        std::printf("profile %s\ncache %s\n", profile.profileDir.c_str(), profile.cacheDir.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
