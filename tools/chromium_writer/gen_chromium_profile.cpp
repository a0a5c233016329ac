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
    quillet::writer::ProfileOptions options;
    options.cacheEntries = 100000;
    options.cookies = 20000;
    options.historyUrls = 300000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--home")
            options.home = value;
        else if (option == "--cache-entries")
            options.cacheEntries = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--cookies")
            options.cookies = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--history")
            options.historyUrls = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--browser")
            options.browser = value;
        else if (option == "--profile")
            options.profile = value;
        else if (option == "--seed")
            options.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (options.home.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s --home DIR [--cache-entries N] [--cookies N] [--history N]"
                             " [--browser NAME] [--profile NAME] [--seed N]\n", argv[0]);
        return 2;
    }
    try {
        const auto profile = quillet::writer::generateChromiumProfile(options);
        std::printf("cache %s (%llu entries, %llu bytes)\ncookies %s (%llu)\nhistory %s (%llu)\n",
                    profile.cacheDir.c_str(), static_cast<unsigned long long>(options.cacheEntries),
                    static_cast<unsigned long long>(profile.cacheBytes), profile.cookiesPath.c_str(),
                    static_cast<unsigned long long>(options.cookies), profile.historyPath.c_str(),
                    static_cast<unsigned long long>(options.historyUrls));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
