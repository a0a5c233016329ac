#pragma once
// Finds the stored response of a listed entry in the store that listed it:
// the source whose entry it is opens it, by the entry's file and address.

#include "url_cache_store.h"

#include <string>
#include <string_view>

namespace quillet::urlcache {

// The stored response of the entry listed with file `localFileName` and
// address `url` (both UTF-8). NoContent when no source keeps a response for
// it (cookies, visited addresses, an entry gone since).
StoredResponseResult openStoredResponse(UrlCacheStore &store, const std::string &localFileName, std::string_view url);

} // namespace quillet::urlcache
