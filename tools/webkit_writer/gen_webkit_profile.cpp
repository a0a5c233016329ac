// Writes a large synthetic WebKitGTK (Epiphany) profile into a home folder,
// for benchmarks and demonstrations:
//   quillet-gen-webkit-profile --home DIR [--records N] [--blob-every N] [--cookies N]
//                              [--history N] [--program epiphany] [--seed N]

#include "profile_generator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

void usage(std::FILE *out, const char *program)
{
    std::fprintf(out,
                 "usage: %s --home DIR [--records N] [--blob-every N] [--cookies N] [--history N]"
                 " [--program NAME] [--seed N]\n",
                 program);
}

bool number(const char *text, std::uint64_t &value)
{
    char *end = nullptr;
    value = std::strtoull(text, &end, 10);
    return *text != '\0' && *end == '\0' && *text != '-';
}

} // namespace

int main(int argc, char **argv)
{
    quillet::webkitwriter::ProfileOptions options;
    options.records = 50000;
    options.cookies = 5000;
    options.historyUrls = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage(stdout, argv[0]);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            usage(stderr, argv[0]);
            return 2;
        }
        const char *value = argv[++i];
        std::uint64_t count = 0;
        const bool isCount = number(value, count);
        if (option == "--home")
            options.home = value;
        else if (option == "--program")
            options.program = value;
        else if (option == "--records" && isCount)
            options.records = count;
        else if (option == "--blob-every" && isCount)
            options.blobEvery = count;
        else if (option == "--cookies" && isCount)
            options.cookies = count;
        else if (option == "--history" && isCount)
            options.historyUrls = count;
        else if (option == "--seed" && isCount)
            options.seed = static_cast<std::uint32_t>(count);
        else {
            std::fprintf(stderr, "unknown option or bad value: %s %s\n", option.c_str(), value);
            usage(stderr, argv[0]);
            return 2;
        }
    }
    if (options.home.empty()) {
        usage(stderr, argv[0]);
        return 2;
    }
    try {
        const auto profile = quillet::webkitwriter::generateWebKitProfile(options);
        std::printf("cache %s (%llu records)\ncookies %s (%llu)\nhistory %s (%llu)\n", profile.cacheDir.c_str(),
                    static_cast<unsigned long long>(options.records), profile.cookiesPath.c_str(),
                    static_cast<unsigned long long>(options.cookies), profile.historyPath.c_str(),
                    static_cast<unsigned long long>(options.historyUrls));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
