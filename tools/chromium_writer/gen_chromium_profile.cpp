// Writes a large synthetic Chromium profile into a home folder, for
// benchmarks and demonstrations:
//   quillet-gen-chromium-profile --home DIR [--cache-entries N] [--cookies N] [--history N]
//                                [--sparse-every N] [--browser chromium] [--profile Default] [--seed N]
#include "generator_command_line.h"
#include "profile_generator.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    // These sizes are the defaults handed to the command line below; the generator reads the
    // options only after parsing.
    quillet::writer::ProfileOptions options;
    options.cacheEntries = 100000;
    options.cookies = 20000;
    options.historyUrls = 300000;
    quillet::generator::GeneratorCommandLine commandLine("Writes a synthetic Chromium profile under a home folder.",
        options.cacheEntries, options.cookies, options.historyUrls);
    commandLine.addCount("sparse-every", "every n-th cache entry also has range data (0: none)", options.sparseEvery);
    commandLine.addText("browser", "NAME", "the user-data folder under ~/.config", options.browser);
    commandLine.addText("profile", "NAME", "the profile folder", options.profile);
    commandLine.addSeed(options.seed);
    // A status means the program ends here, before anything is written; an empty result means
    // carry on.
    if (const std::optional<int> status = commandLine.parse(argc, argv, options.home))
        return *status;
    return quillet::generator::runGenerator([&] {
        // Throws std::runtime_error when a file or row cannot be written, so the summary below is
        // printed only for a complete profile.
        const auto profile = quillet::writer::generateChromiumProfile(options);
        // The counts are the requested ones, while the byte total is summed from the files
        // written. The casts match %llu whatever type std::uint64_t is on the platform.
        std::printf("cache %s (%llu entries, %llu bytes)\ncookies %s (%llu)\nhistory %s (%llu)\n",
            profile.cacheDir.c_str(), static_cast<unsigned long long>(options.cacheEntries),
            static_cast<unsigned long long>(profile.cacheBytes), profile.cookiesPath.c_str(),
            static_cast<unsigned long long>(options.cookies), profile.historyPath.c_str(),
            static_cast<unsigned long long>(options.historyUrls));
    });
}
