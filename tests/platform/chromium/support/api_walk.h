#pragma once
// Walks the URL cache API the way the control does (probe, then fetch) and
// keeps each record's fields.

#include "urlcache/url_cache_api.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillet::testing {

struct ListedEntry {
    std::string url;
    std::string localFile;
    std::uint32_t type = 0;
    std::uint64_t size = 0;
    std::uint64_t expires = 0;
    std::uint64_t lastModified = 0;
    std::uint64_t lastAccess = 0;
    std::uint64_t lastSync = 0;
};

std::vector<ListedEntry> listThroughApi();
// The entry with that address, or null.
const ListedEntry *findListed(const std::vector<ListedEntry> &entries, const std::string &url);

} // namespace quillet::testing
