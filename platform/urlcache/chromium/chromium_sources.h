#pragma once
// Finds the Chromium profiles under the user's home and makes a source of each store.

#include "../home_paths.h"
#include "../url_cache_store.h"

namespace quillet::urlcache::chromium {

void appendChromiumSources(const HomePaths &paths, SourceList &sources);

} // namespace quillet::urlcache::chromium
