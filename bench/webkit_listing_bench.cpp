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

#include "bench_clock.h"
#include "listing_baseline.h"
#include "listing_home.h"

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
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

int main(int argc, char **argv)
{
    quillet::generator::ProfileSize size { 50000, 5000, 100000 };
    int runs = 9; // the fastest of many: the machine's other load only ever adds time
    std::string home;
    if (!quillet::bench::readListingOptions(argc, argv, home, runs,
            { { "--records", &size.cached }, { "--cookies", &size.cookies }, { "--history", &size.visited } }))
        return 2;

    QTemporaryDir temporary;
    home = quillet::bench::listingHome(
        home, temporary.path().toStdString(), quillet::generator::HomeProfiles().webkit(size), size, "records");
    quillet::bench::useHome(home);
    const std::string recordsDir = home + "/.cache/epiphany/WebKitCache/Version 17/Records";
    const std::string dataDir = home + "/.local/share/epiphany";

    const auto times = quillet::bench::timeListing(runs, quillet::bench::cpuSeconds,
        [&recordsDir] { return readRecordHeaders(recordsDir); },
        { dataDir + "/cookies.sqlite", "SELECT name, host, path, value, expiry FROM moz_cookies" },
        { dataDir + "/ephy-history.db", "SELECT url, last_visit_time FROM urls" });
    if (!times)
        return 1;
    quillet::bench::printListingTimes("webkit_listing", "1.5", *times, "CPU time: ", "record headers");
    return times->listed == times->baselineRows ? 0 : 1;
}
