#pragma once
// Finds every browser store of this user and makes one source of each.

#include "home_paths.h"
#include "url_cache_store.h"

namespace quillet::urlcache {

SourceList discoverSources(const HomePaths &paths);

} // namespace quillet::urlcache
