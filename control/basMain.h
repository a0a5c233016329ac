#pragma once
// The platform functions the control calls: the URL cache API, time
// conversion and formatting, 8-bit text length and copy, fixed memory blocks.

#include <ansi/ansi_code_page.h>
#include <ansi/ansi_string.h>
#include <fixed_block.h>
#include <last_error.h>
#include <urlcache/api/url_cache_api.h>
#include <wintime/file_time.h>
#include <wintime/time_format.h>

namespace quillet::nimbrel {

// The URL cache functions as one table, so a walk can be run against a store
// that fails on purpose (a fetch that fails part-way).
struct UrlCacheFunctions {
    decltype(&plat::FindFirstUrlCacheEntryA) findFirst = &plat::FindFirstUrlCacheEntryA;
    decltype(&plat::FindNextUrlCacheEntryA) findNext = &plat::FindNextUrlCacheEntryA;
    decltype(&plat::FindCloseUrlCache) findClose = &plat::FindCloseUrlCache;
    decltype(&plat::GetUrlCacheEntryKeyA) entryKey = &plat::GetUrlCacheEntryKeyA;
    decltype(&plat::DeleteUrlCacheEntry) deleteEntry = &plat::DeleteUrlCacheEntry;
    decltype(&plat::DeleteListedUrlCacheEntry) deleteListedEntry = &plat::DeleteListedUrlCacheEntry;
    decltype(&plat::DeleteListedUrlCacheEntries) deleteListedEntries = &plat::DeleteListedUrlCacheEntries;
};

inline const UrlCacheFunctions &systemUrlCacheFunctions()
{
    static const UrlCacheFunctions functions;
    return functions;
}

} // namespace quillet::nimbrel
