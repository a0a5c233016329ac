// Listing a large Firefox profile (100,000 cache entries, 300,000 visited
// pages) through the URL cache API, against plain baselines measured in the
// same run: a plain read of every file the listing must read (each cache entry
// file whole, and the two databases, which the listing copies into its
// private snapshots), and a plain SELECT of the rows the listing shows from
// places.sqlite and cookies.sqlite.
//
// Prints "ratio firefox_listing <listing / baselines> 1.5".
// Usage: firefox_listing_bench [folder to generate in [--reuse]]

#include "last_error.h"
#include "profile_generator.h"
#include "urlcache/home_paths.h"
#include "urlcache/source_discovery.h"
#include "urlcache/url_cache_api.h"
#include "urlcache/url_cache_store.h"

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's CPU time (user and system). Everything measured is in the
// page cache, so this is the work done, undisturbed by other load on the machine.
double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Opens and reads one file whole.
std::size_t readFile(const std::string &path, std::vector<char> &buffer)
{
    std::size_t bytes = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
        bytes += static_cast<std::size_t>(got);
    ::close(fd);
    return bytes;
}

// Reads every file of the folder whole, then the given files.
std::size_t plainRead(const std::string &folder, const std::vector<std::string> &files)
{
    std::size_t bytes = 0;
    std::vector<char> buffer(1 << 16);
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *item = ::readdir(dir)) {
            if (item->d_name[0] != '.')
                bytes += readFile(folder + "/" + item->d_name, buffer);
        }
        ::closedir(dir);
    }
    for (const std::string &file : files)
        bytes += readFile(file, buffer);
    return bytes;
}

// Steps through every row of `sql`, touching each column.
std::size_t plainSelect(const std::string &database, const char *sql)
{
    sqlite3 *db = nullptr;
    std::size_t rows = 0;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    (void)sqlite3_column_bytes(statement, c);
                ++rows;
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// Walks the whole store as the control does: probe, then fetch.
std::size_t listAll()
{
    std::size_t count = 0;
    std::vector<std::uint64_t> block(256);
    plat::DWORD size = 0;
    if (plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size) != nullptr)
        return 0;
    block.resize(std::max<std::size_t>(block.size(), (size + 7) / 8));
    auto *info = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
    info->dwStructSize = size;
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, info, &size);
    if (handle == nullptr)
        return 0;
    for (++count;; ++count) {
        size = 0;
        if (plat::FindNextUrlCacheEntryA(handle, nullptr, &size)
            || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
            break;
        block.resize(std::max<std::size_t>(block.size(), (size + 7) / 8));
        info = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
        info->dwStructSize = size;
        if (!plat::FindNextUrlCacheEntryA(handle, info, &size))
            break;
    }
    plat::FindCloseUrlCache(handle);
    return count;
}

// CPU time of walking each source on its own, without the API: where the
// listing's time goes.
void printSourceTimes()
{
    for (const auto &source : quillet::urlcache::discoverSources(quillet::urlcache::HomePaths::fromEnvironment())) {
        const double start = cpuSeconds();
        std::size_t count = 0;
        quillet::urlcache::CacheEntry entry;
        if (auto cursor = source->openCursor()) {
            while (cursor->next(entry))
                ++count;
        }
        std::printf("  %s: %zu entries, %.3f s\n", source->description().c_str(), count, cpuSeconds() - start);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    const std::string home = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const quillet::firefoxwriter::GeneratedCounts counts; // 100,000 entries, 300,000 pages
    quillet::firefoxwriter::GeneratedProfile profile;
    // A folder generated by an earlier run is used again as it is.
    if (argc > 2 && std::string(argv[2]) == "--reuse") {
        profile = quillet::firefoxwriter::generatedProfileIn(home);
    } else {
        const auto generateStart = Clock::now();
        profile = quillet::firefoxwriter::generateFirefoxProfile(home, counts);
        std::printf("generated %zu cache entries, %zu pages, %zu cookies in %.1f s\n", counts.cacheEntries,
            counts.places, counts.cookies, secondsSince(generateStart));
    }

    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    quillet::urlcache::installUrlCacheStore(nullptr);

    const std::string places = profile.profileDir + "/places.sqlite";
    const std::string cookies = profile.profileDir + "/cookies.sqlite";
    std::vector<double> readTimes, selectTimes, listTimes;
    std::size_t listed = 0;
    for (int round = 0; round <= kRounds; ++round) {
        double start = cpuSeconds();
        const std::size_t bytes = plainRead(profile.cacheDir + "/entries", { places, cookies });
        const double read = cpuSeconds() - start;

        start = cpuSeconds();
        const std::size_t rows = plainSelect(places, "SELECT url, last_visit_date FROM moz_places")
            + plainSelect(
                cookies, "SELECT name, host, path, value, expiry, lastAccessed, creationTime FROM moz_cookies");
        const double select = cpuSeconds() - start;

        start = cpuSeconds();
        listed = listAll();
        const double list = cpuSeconds() - start;
        if (round == 0) {
            std::printf("warm-up: %zu bytes read, %zu rows selected, %zu entries listed\n", bytes, rows, listed);
            continue; // the first round fills the page cache
        }
        readTimes.push_back(read);
        selectTimes.push_back(select);
        listTimes.push_back(list);
    }
    const double baseline = median(readTimes) + median(selectTimes);
    std::printf("CPU time: plain read %.3f s, plain select %.3f s, listing %.3f s (%zu entries)\n", median(readTimes),
        median(selectTimes), median(listTimes), listed);
    printSourceTimes();
    std::printf("ratio firefox_listing %.2f 1.5\n", median(listTimes) / baseline);
    return listed == counts.cacheEntries + counts.places + counts.cookies ? 0 : 1;
}
