#pragma once
// What the listing benchmarks share: the control's walk of the URL cache API
// and a plain SELECT as the baseline for a database the listing reads.

#include "last_error.h"
#include "urlcache/api/url_cache_api.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace quillet::bench {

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

} // namespace quillet::bench
