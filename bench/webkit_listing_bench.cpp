// Listing a large WebKitGTK (Epiphany) profile through the URL cache API:
// 50,000 cache records (a third with their bodies in Blobs/), 5,000 cookies
// and 100,000 visited addresses. The baseline, measured in the same run, is
// a plain read of the same record headers (each record file opened and its
// first 4 KiB read, the folders walked as the listing walks them) plus one
// plain SELECT on each database. Both sides are timed in CPU time, the
// fastest of several runs.
//
// Prints "ratio webkit_listing <listing / baseline> 1.5".
// Usage: webkit_listing_bench [--home DIR (an existing generated home)] [--records N]
//                             [--cookies N] [--history N] [--runs N]

#include "listing_baseline.h"
#include "profile_generator.h"
#include <quillet/host/own_home.h>

#include "urlcache/store/url_cache_store.h"

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's CPU time (user and system). Everything measured is in the
// page cache, so this is the work done, undisturbed by other load on the
// machine, which only ever adds waiting to either side.
double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *item = ::readdir(dir)) {
            if (item->d_name[0] != '.')
                names.emplace_back(item->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// Plain reads of every record's first bytes: metadata and response header.
std::uint64_t readRecordHeaders(const std::string &recordsDir)
{
    std::uint64_t count = 0;
    std::array<char, 4096> buffer {};
    for (const std::string &partition : namesIn(recordsDir)) {
        const std::string folder = recordsDir + '/' + partition + "/Resource";
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        for (const std::string &name : namesIn(folder)) {
            if (name.size() != 40)
                continue; // body links
            const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::read(fd, buffer.data(), buffer.size()) > 0)
                ++count;
            ::close(fd);
        }
        ::close(folderFd);
    }
    return count;
}

} // namespace

using quillet::bench::fastest;

int main(int argc, char **argv)
{
    quillet::webkitwriter::ProfileOptions options;
    options.records = 50000;
    options.cookies = 5000;
    options.historyUrls = 100000;
    int runs = 9; // the fastest of many: the machine's other load only ever adds time
    std::string home;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const auto number = std::strtoull(argv[i + 1], nullptr, 10);
        if (option == "--home")
            home = argv[i + 1];
        else if (option == "--records")
            options.records = number;
        else if (option == "--cookies")
            options.cookies = number;
        else if (option == "--history")
            options.historyUrls = number;
        else if (option == "--runs")
            runs = std::max(1, static_cast<int>(number));
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }

    QTemporaryDir temporary;
    if (home.empty()) {
        home = temporary.path().toStdString();
        options.home = home;
        const auto start = Clock::now();
        quillet::webkitwriter::generateWebKitProfile(options);
        std::printf("generated %llu records, %llu cookies, %llu history URLs in %.1f s\n",
            static_cast<unsigned long long>(options.records), static_cast<unsigned long long>(options.cookies),
            static_cast<unsigned long long>(options.historyUrls), secondsSince(start));
    }
    ::setenv("HOME", home.c_str(), 1);
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME" })
        ::unsetenv(name);
    quillet::urlcache::installUrlCacheStore(std::make_shared<quillet::urlcache::HomeStore>(quillet::host::ownHome()));
    const std::string recordsDir = home + "/.cache/epiphany/WebKitCache/Version 17/Records";
    const std::string dataDir = home + "/.local/share/epiphany";

    // Warm the page cache for both sides alike.
    const std::uint64_t listed = quillet::bench::walkUrlCacheApi();
    readRecordHeaders(recordsDir);

    std::vector<double> api, files, cookies, history;
    std::uint64_t baselineRows = 0;
    for (int run = 0; run < runs; ++run) {
        double start = cpuSeconds();
        const std::uint64_t count = quillet::bench::walkUrlCacheApi();
        api.push_back(cpuSeconds() - start);

        start = cpuSeconds();
        baselineRows = readRecordHeaders(recordsDir);
        files.push_back(cpuSeconds() - start);
        start = cpuSeconds();
        baselineRows += quillet::bench::selectRows(
            dataDir + "/cookies.sqlite", "SELECT name, host, path, value, expiry FROM moz_cookies");
        cookies.push_back(cpuSeconds() - start);
        start = cpuSeconds();
        baselineRows
            += quillet::bench::selectRows(dataDir + "/ephy-history.db", "SELECT url, last_visit_time FROM urls");
        history.push_back(cpuSeconds() - start);
        if (count != listed) {
            std::fprintf(stderr, "listing changed between runs: %llu then %llu\n",
                static_cast<unsigned long long>(listed), static_cast<unsigned long long>(count));
            return 1;
        }
    }
    const double apiTime = fastest(api);
    const double baseline = fastest(files) + fastest(cookies) + fastest(history);
    std::printf("CPU time: listed %llu entries (baseline read %llu) in %.3f s; baseline %.3f s"
                " (record headers %.3f, cookies %.3f, history %.3f)\n",
        static_cast<unsigned long long>(listed), static_cast<unsigned long long>(baselineRows), apiTime, baseline,
        fastest(files), fastest(cookies), fastest(history));
    std::printf("ratio webkit_listing %.2f 1.5\n", apiTime / baseline);
    return listed == baselineRows ? 0 : 1;
}
