#pragma once
// Walks the URL cache API the way the control does (probe, then fetch) and
// keeps each record's fields; deletes through the same API.

#include <urlcache/api/url_cache_api.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quillet::test_support {

struct ListedEntry {
    std::string url;
    std::string localFileName;
    std::string fileExtension;
    std::string key; // GetUrlCacheEntryKeyA's answer
    std::uint32_t type = 0;
    std::uint64_t size = 0;
    std::uint64_t expires = 0;
    std::uint64_t lastModified = 0;
    std::uint64_t lastAccess = 0;
    std::uint64_t lastSync = 0;
};

// Every entry of the current store, in the API's order.
std::vector<ListedEntry> listUrlCache();
// The entry with that address, or null.
const ListedEntry *findListed(const std::vector<ListedEntry> &entries, const std::string &url);
// The addresses of the entries of one type.
std::set<std::string> urlsOf(const std::vector<ListedEntry> &entries, std::uint32_t type);

// DeleteUrlCacheEntry's result and last error.
struct DeleteResult {
    bool ok;
    plat::DWORD error;
};
DeleteResult deleteUrlCacheEntry(const std::string &url);

} // namespace quillet::test_support
