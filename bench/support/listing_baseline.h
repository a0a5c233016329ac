#pragma once
// What the listing benchmarks share: the control's walk of the URL cache API
// and a plain SELECT as the baseline for a database the listing reads.

#include <last_error.h>
#include <quillet/host/own_home.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/store/url_cache_store.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quillet::bench {

// Makes `home` the user's home, with a store of its own for the API.
inline void useHome(const std::string &home)
{
    ::setenv("HOME", home.c_str(), 1);
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME" })
        ::unsetenv(name);
    urlcache::installUrlCacheStore(std::make_shared<urlcache::HomeStore>(host::ownHome()));
}

// The control's loop: probe for the size, fetch into a block of that size.
// `visit` sees each fetched record (and, if it takes it, the walk's handle,
// to ask for the record's key); the count of records is returned.
template <typename Visit> std::uint64_t walkUrlCacheApi(Visit visit)
{
    const auto see = [&visit](const plat::INTERNET_CACHE_ENTRY_INFOA &record, plat::HANDLE walk) {
        if constexpr (std::is_invocable_v<Visit &, const plat::INTERNET_CACHE_ENTRY_INFOA &, plat::HANDLE>)
            visit(record, walk);
        else
            visit(record);
    };
    std::vector<std::uint64_t> block(64);
    std::uint64_t count = 0;
    plat::DWORD size = 0;
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    if (handle != nullptr || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
        return 0;
    const auto fetchInto = [&](plat::DWORD needed) {
        if (block.size() * 8 < needed)
            block.resize(needed / 8 + 1);
        auto *record = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
        record->dwStructSize = needed;
        return record;
    };
    plat::INTERNET_CACHE_ENTRY_INFOA *record = fetchInto(size);
    handle = plat::FindFirstUrlCacheEntryA(nullptr, record, &size);
    if (handle == nullptr)
        return 0;
    see(*record, handle);
    ++count;
    for (;;) {
        size = 0;
        if (plat::FindNextUrlCacheEntryA(handle, nullptr, &size)
            || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
            break;
        record = fetchInto(size);
        if (!plat::FindNextUrlCacheEntryA(handle, record, &size))
            break;
        see(*record, handle);
        ++count;
    }
    plat::FindCloseUrlCache(handle);
    return count;
}

inline std::uint64_t walkUrlCacheApi()
{
    return walkUrlCacheApi([](const plat::INTERNET_CACHE_ENTRY_INFOA &) {});
}

// One plain SELECT over the rows, every column the listing uses read.
inline std::uint64_t selectRows(const std::string &path, const char *sql)
{
    sqlite3 *db = nullptr;
    std::uint64_t count = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            const int columns = sqlite3_column_count(statement);
            std::uint64_t sink = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    sink += static_cast<std::uint64_t>(sqlite3_column_bytes(statement, c));
                ++count;
            }
            if (sink == 0)
                count = 0;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// The fastest of the runs: other work on the machine only ever adds time,
// to either side alike.
inline double fastest(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

// One plain SELECT of a listing's baseline: the database and what it reads.
struct PlainSelect {
    std::string database;
    const char *sql = nullptr;
};

// The fastest run of a listing and of each part of its baseline, in seconds.
struct ListingTimes {
    std::uint64_t listed = 0; // entries the API listed
    std::uint64_t baselineRows = 0; // cache files and rows the baseline read
    double api = 0;
    double files = 0;
    double cookies = 0;
    double history = 0;

    double baseline() const { return files + cookies + history; }
};

// Lists the store through the API and reads its baseline (the cache files by
// `readFiles`, which returns how many it read, then the cookies' and the
// history's SELECT) `runs` times in turns, after one warm-up of both sides.
// `now` is the clock in seconds. Nothing, after a message, when the listing
// changes between runs.
template <typename Now, typename ReadFiles>
std::optional<ListingTimes> timeListing(
    int runs, Now now, ReadFiles readFiles, const PlainSelect &cookies, const PlainSelect &history)
{
    ListingTimes times;
    // Warm the page cache for both sides alike.
    times.listed = walkUrlCacheApi();
    readFiles();

    std::vector<double> api, files, cookieTimes, historyTimes;
    for (int run = 0; run < runs; ++run) {
        double start = now();
        const std::uint64_t count = walkUrlCacheApi();
        api.push_back(now() - start);

        start = now();
        times.baselineRows = readFiles();
        files.push_back(now() - start);
        start = now();
        times.baselineRows += selectRows(cookies.database, cookies.sql);
        cookieTimes.push_back(now() - start);
        start = now();
        times.baselineRows += selectRows(history.database, history.sql);
        historyTimes.push_back(now() - start);
        if (count != times.listed) {
            std::fprintf(stderr, "listing changed between runs: %llu then %llu\n",
                static_cast<unsigned long long>(times.listed), static_cast<unsigned long long>(count));
            return std::nullopt;
        }
    }
    times.api = fastest(api);
    times.files = fastest(files);
    times.cookies = fastest(cookieTimes);
    times.history = fastest(historyTimes);
    return times;
}

// Prints the times, `clock` and `filesPart` naming the clock and the cache
// files' part, then "ratio <name> <listing / baseline> <target>".
inline void printListingTimes(
    const char *name, const char *target, const ListingTimes &times, const char *clock, const char *filesPart)
{
    std::printf("%slisted %llu entries (baseline read %llu) in %.3f s; baseline %.3f s"
                " (%s %.3f, cookies %.3f, history %.3f)\n",
        clock, static_cast<unsigned long long>(times.listed), static_cast<unsigned long long>(times.baselineRows),
        times.api, times.baseline(), filesPart, times.files, times.cookies, times.history);
    std::printf("ratio %s %.2f %s\n", name, times.api / times.baseline(), target);
}

// A "--name value" option of a listing benchmark that sets a size.
struct SizeOption {
    const char *name;
    std::uint64_t *value;
};

// Reads a listing benchmark's "--name value" pairs: --home (an existing
// generated home), --runs and the sizes. False, after a message, on an
// option it does not know.
inline bool readListingOptions(
    int argc, char **argv, std::string &home, int &runs, std::initializer_list<SizeOption> sizes)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const auto number = std::strtoull(argv[i + 1], nullptr, 10);
        const auto size = std::find_if(
            sizes.begin(), sizes.end(), [&option](const SizeOption &known) { return option == known.name; });
        if (option == "--home")
            home = argv[i + 1];
        else if (option == "--runs")
            runs = std::max(1, static_cast<int>(number));
        else if (size != sizes.end())
            *size->value = number;
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return false;
        }
    }
    return true;
}

} // namespace quillet::bench
