// Listing a large Chromium profile through the URL cache API, against plain
// reads of the same data measured in the same run:
//   - the cache: open each `<hash>_0`, read its header and key, close;
//   - cookies and history: one plain SELECT each over the rows.
// Prints one line per target: "ratio chromium_listing <measured> 1.5".
//
//   chromium_listing_bench [--home DIR] [--cache-entries N] [--cookies N] [--history N] [--runs N]
// Without --home a profile of the given size is generated in a temporary folder.

#include "listing_baseline.h"
#include "profile_generator.h"
#include <quillet/host/own_home.h>

#include "last_error.h"
#include "urlcache/api/url_cache_api.h"
#include "urlcache/store/url_cache_store.h"

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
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

// Plain reads of every entry file's header and key.
std::uint64_t readHeadersAndKeys(const std::string &folder)
{
    std::uint64_t count = 0;
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    const int dirFd = ::dirfd(dir);
    std::array<unsigned char, 24> header {};
    std::string key;
    while (const dirent *item = ::readdir(dir)) {
        const std::size_t length = std::strlen(item->d_name);
        if (length != 18 || item->d_name[16] != '_' || item->d_name[17] != '0')
            continue;
        const int fd = ::openat(dirFd, item->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::read(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size())) {
            std::uint32_t keyLength = 0;
            std::memcpy(&keyLength, header.data() + 12, 4);
            key.resize(std::min<std::uint32_t>(keyLength, 1 << 20));
            if (::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()))
                ++count;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return count;
}

} // namespace

using quillet::bench::fastest;

int main(int argc, char **argv)
{
    quillet::writer::ProfileOptions options;
    options.cacheEntries = 100000;
    options.cookies = 20000;
    options.historyUrls = 300000;
    int runs = 5;
    std::string home;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const auto number = std::strtoull(argv[i + 1], nullptr, 10);
        if (option == "--home")
            home = argv[i + 1];
        else if (option == "--cache-entries")
            options.cacheEntries = number;
        else if (option == "--cookies")
            options.cookies = number;
        else if (option == "--history")
            options.historyUrls = number;
        else if (option == "--runs")
            runs = std::max(1, static_cast<int>(number));
    }

    QTemporaryDir temporary;
    if (home.empty()) {
        home = temporary.path().toStdString();
        options.home = home;
        const auto start = Clock::now();
        quillet::writer::generateChromiumProfile(options);
        std::printf("generated %llu cache entries, %llu cookies, %llu history URLs in %.1f s\n",
            static_cast<unsigned long long>(options.cacheEntries), static_cast<unsigned long long>(options.cookies),
            static_cast<unsigned long long>(options.historyUrls), secondsSince(start));
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    quillet::urlcache::installUrlCacheStore(std::make_shared<quillet::urlcache::HomeStore>(quillet::host::ownHome()));
    const std::string profile = home + "/.config/chromium/Default";
    const std::string cacheDir = home + "/.cache/chromium/Default/Cache/Cache_Data";

    // Warm the page cache for both sides alike.
    const std::uint64_t listed = quillet::bench::walkUrlCacheApi();
    readHeadersAndKeys(cacheDir);

    std::vector<double> api, files, cookies, history;
    std::uint64_t baselineRows = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        const std::uint64_t count = quillet::bench::walkUrlCacheApi();
        api.push_back(secondsSince(start));

        start = Clock::now();
        baselineRows = readHeadersAndKeys(cacheDir);
        files.push_back(secondsSince(start));
        start = Clock::now();
        baselineRows += quillet::bench::selectRows(profile + "/Cookies",
            "SELECT name, host_key, path, value, encrypted_value, creation_utc, expires_utc,"
            " last_access_utc, last_update_utc FROM cookies");
        cookies.push_back(secondsSince(start));
        start = Clock::now();
        baselineRows += quillet::bench::selectRows(profile + "/History", "SELECT url, last_visit_time FROM urls");
        history.push_back(secondsSince(start));
        if (count != listed) {
            std::fprintf(stderr, "listing changed between runs: %llu then %llu\n",
                static_cast<unsigned long long>(listed), static_cast<unsigned long long>(count));
            return 1;
        }
    }
    const double apiTime = fastest(api);
    const double baseline = fastest(files) + fastest(cookies) + fastest(history);
    std::printf("listed %llu entries (baseline read %llu) in %.3f s; baseline %.3f s"
                " (cache files %.3f, cookies %.3f, history %.3f)\n",
        static_cast<unsigned long long>(listed), static_cast<unsigned long long>(baselineRows), apiTime, baseline,
        fastest(files), fastest(cookies), fastest(history));
    std::printf("ratio chromium_listing %.2f 1.5\n", apiTime / baseline);
    return listed == baselineRows ? 0 : 1;
}
