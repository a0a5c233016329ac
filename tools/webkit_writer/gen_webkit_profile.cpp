// Writes a large synthetic WebKitGTK (Epiphany) profile into a home folder,
// for benchmarks and demonstrations:
//   quillet-gen-webkit-profile --home DIR [--cache-entries N] [--blob-every N] [--cookies N]
//                              [--history N] [--program epiphany] [--seed N]
#include "generator_command_line.h"
#include "profile_generator.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    quillet::webkitwriter::ProfileOptions options;
    options.records = 50000;
    options.cookies = 5000;
    options.historyUrls = 100000;
    quillet::generator::GeneratorCommandLine commandLine(
        "Writes a synthetic WebKitGTK application profile under a home folder.", options.records, options.cookies,
        options.historyUrls);
    commandLine.addCount("blob-every", "every n-th record keeps its body in Blobs/ (0: none)", options.blobEvery);
    commandLine.addText("program", "NAME", "the application's folder name", options.program);
    commandLine.addSeed(options.seed);
    if (const std::optional<int> status = commandLine.parse(argc, argv, options.home))
        return *status;
    return quillet::generator::runGenerator([&] {
        const auto profile = quillet::webkitwriter::generateWebKitProfile(options);
        std::printf("cache %s (%llu records)\ncookies %s (%llu)\nhistory %s (%llu)\n", profile.cacheDir.c_str(),
            static_cast<unsigned long long>(options.records), profile.cookiesPath.c_str(),
            static_cast<unsigned long long>(options.cookies), profile.historyPath.c_str(),
            static_cast<unsigned long long>(options.historyUrls));
    });
}
