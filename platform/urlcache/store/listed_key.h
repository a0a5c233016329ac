#pragma once
// What the key of a listed row tells the user about its entry: the partition
// (top-level site), the container by its name, private browsing and other
// attributes. The windows' Name tooltip and the command line's JSON say it.

#include "url_cache_store.h"

#include <urlcache/source/key_description.h>

#include <string>
#include <string_view>

namespace quillet::urlcache {

struct ListedKey {
    KeyDescription description;
    // The container's name: the one its profile gave it, else the usual
    // English name of a built-in one, else its number; empty for none.
    std::string container;

    // One line: "Partitioned under https://example.com · Container: Work ·
    // Private browsing · firstPartyDomain=example.org"; empty when the key
    // tells nothing.
    std::string summary() const;
};

// The key `key` of an entry of `source` (null when unknown), its container
// named by that source.
ListedKey describeListedKey(const CacheSource *source, std::string_view key);
// The same for the entry listed under `localFileName`, by the source of
// `store` that lists that file.
ListedKey describeListedKey(UrlCacheStore &store, const std::string &localFileName, std::string_view key);

} // namespace quillet::urlcache
