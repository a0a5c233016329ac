// Writes a large synthetic Chromium profile into a home folder, for
// benchmarks and demonstrations:
//   quillet-gen-chromium-profile --home DIR [--cache-entries N] [--cookies N] [--history N]
//                                [--browser chromium] [--profile Default] [--seed N]

#include "profile_generator.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

int main(int argc, char **argv)
{
    quillet::writer::ProfileSpec spec;
    spec.cacheEntries = 100000;
    spec.cookies = 20000;
    spec.historyUrls = 300000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--home")
            spec.home = value;
        else if (option == "--cache-entries")
            spec.cacheEntries = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--cookies")
            spec.cookies = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--history")
            spec.historyUrls = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--browser")
            spec.browser = value;
        else if (option == "--profile")
            spec.profile = value;
        else if (option == "--seed")
            spec.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (spec.home.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s --home DIR [--cache-entries N] [--cookies N] [--history N]"
                             " [--browser NAME] [--profile NAME] [--seed N]\n", argv[0]);
        return 2;
    }
    try {
        const auto profile = quillet::writer::generateChromiumProfile(spec);
        std::printf("cache %s (%llu entries, %llu bytes)\ncookies %s (%llu)\nhistory %s (%llu)\n",
                    profile.cacheDir.c_str(), static_cast<unsigned long long>(spec.cacheEntries),
                    static_cast<unsigned long long>(profile.cacheBytes), profile.cookiesPath.c_str(),
                    static_cast<unsigned long long>(spec.cookies), profile.historyPath.c_str(),
                    static_cast<unsigned long long>(spec.historyUrls));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
