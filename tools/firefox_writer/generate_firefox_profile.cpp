// Writes a large Firefox profile into a home folder, e.g.
//   quillet-gen-firefox-profile --home /tmp/bighome --cache-entries 100000 --history 300000
// then: HOME=/tmp/bighome quillet
#include "generator_command_line.h"
#include "profile_generator.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    quillet::firefoxwriter::GeneratedCounts counts;
    std::string home;
    quillet::generator::GeneratorCommandLine commandLine(
        "Writes a synthetic Firefox profile under a home folder.", counts.cacheEntries, counts.cookies, counts.places);
    if (const std::optional<int> status = commandLine.parse(argc, argv, home))
        return *status;
    return quillet::generator::runGenerator([&] {
        const auto profile = quillet::firefoxwriter::generateFirefoxProfile(home, counts);
        std::printf("profile %s\ncache %s\n", profile.profileDir.c_str(), profile.cacheDir.c_str());
    });
}
