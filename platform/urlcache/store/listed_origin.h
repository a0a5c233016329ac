#pragma once
// Which store a listed row came from: the source that lists entries under
// the row's local file names its origin.

#include "url_cache_store.h"

#include <optional>
#include <string>

namespace quillet::urlcache {

// The origin of the source that lists entries under `localFileName` (UTF-8),
// or nothing when no source of `store` does (a source made by hand, an entry
// whose store is gone).
std::optional<SourceOrigin> originOfListedFile(UrlCacheStore &store, const std::string &localFileName);

} // namespace quillet::urlcache
