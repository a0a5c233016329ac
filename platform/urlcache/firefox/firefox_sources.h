#pragma once
// Finds the Firefox profiles under the user's home and makes a source of each store.

#include "../home_paths.h"
#include "../url_cache_store.h"

namespace quillet::urlcache::firefox {

void appendFirefoxSources(const HomePaths &paths, SourceList &sources);

} // namespace quillet::urlcache::firefox
