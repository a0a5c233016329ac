// Listing a large Chromium profile through the URL cache API, against plain
// reads of the same data measured in the same run:
//   - the cache: open each `<hash>_0`, read its header and key, close;
//   - cookies and history: one plain SELECT each over the rows.
// Prints one line per target: "ratio chromium_listing <measured> 1.5".
//
//   chromium_listing_bench [--home DIR] [--cache-entries N] [--cookies N] [--history N] [--runs N]
// Without --home a profile of the given size is generated in a temporary folder.

#include "bench_clock.h"
#include "listing_baseline.h"
#include "listing_home.h"

#include <last_error.h>
#include <urlcache/api/url_cache_api.h>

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

int main(int argc, char **argv)
{
    quillet::generator::ProfileSize size { 100000, 20000, 300000 };
    int runs = 5;
    std::string home;
    if (!quillet::bench::readListingOptions(argc, argv, home, runs,
            { { "--cache-entries", &size.cached }, { "--cookies", &size.cookies }, { "--history", &size.visited } }))
        return 2;

    QTemporaryDir temporary;
    home = quillet::bench::listingHome(
        home, temporary.path().toStdString(), quillet::generator::HomeProfiles().chromium(size), size, "cache entries");
    quillet::bench::useHome(home);
    const std::string profile = home + "/.config/chromium/Default";
    const std::string cacheDir = home + "/.cache/chromium/Default/Cache/Cache_Data";

    const auto times = quillet::bench::timeListing(runs, quillet::bench::steadySeconds,
        [&cacheDir] { return readHeadersAndKeys(cacheDir); },
        { profile + "/Cookies",
            "SELECT name, host_key, path, value, encrypted_value, creation_utc, expires_utc,"
            " last_access_utc, last_update_utc FROM cookies" },
        { profile + "/History", "SELECT url, last_visit_time FROM urls" });
    if (!times)
        return 1;
    quillet::bench::printListingTimes("chromium_listing", "1.5", *times, "", "cache files");
    return times->listed == times->baselineRows ? 0 : 1;
}
