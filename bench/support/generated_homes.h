#pragma once
// The homes the deletion benchmarks work on: generated (home_generator.h),
// copied for the side measured against, made the API's home and listed
// through it.

#include "bench_clock.h"
#include "listing_baseline.h"

#include "home_generator.h"
#include <last_error.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/store/url_cache_store.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillet::bench {

// Fills `ours` with `generate(ours)`, copies it to `plain`, and lets both
// reach the disk and stand still, as a home does whose browsers are closed:
// otherwise the write-back of the generated files slows the syncs of
// whichever side happens to run while it goes on.
template <typename Generate> void prepareHomes(const std::string &ours, const std::string &plain, Generate generate)
{
    const auto start = std::chrono::steady_clock::now();
    generate(ours);
    std::filesystem::copy(ours, plain, std::filesystem::copy_options::recursive);
    std::printf("generated and copied %s in %.1f s\n", ours.c_str(), secondsSince(start));
    ::sync();
    ::sleep(2);
}

// A store of `home` alone, whatever the environment says.
inline std::shared_ptr<urlcache::HomeStore> storeOf(const std::string &home)
{
    return std::make_shared<urlcache::HomeStore>(urlcache::HomeContext(urlcache::HomePaths::forHome(home), ::getuid()));
}

// A row as the API lists it.
struct ListedRow {
    std::string url;
    std::string file;
    std::string key; // only when asked for
};

// Every row of the API's store, as the control walks it; with `keys`, each
// row's key too.
inline std::vector<ListedRow> listRows(bool keys = false)
{
    std::vector<ListedRow> listed;
    walkUrlCacheApi([&listed, keys](const plat::INTERNET_CACHE_ENTRY_INFOA &record, plat::HANDLE walk) {
        ListedRow row { record.lpszSourceUrlName, record.lpszLocalFileName, {} };
        plat::DWORD size = 0;
        if (keys && !plat::GetUrlCacheEntryKeyA(walk, nullptr, &size) && size > 1) {
            row.key.resize(size);
            if (plat::GetUrlCacheEntryKeyA(walk, row.key.data(), &size))
                row.key.resize(std::strlen(row.key.c_str()));
            else
                row.key.clear();
        }
        listed.push_back(std::move(row));
    });
    return listed;
}

} // namespace quillet::bench
