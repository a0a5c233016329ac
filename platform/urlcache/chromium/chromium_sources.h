#pragma once
// Finds the Chromium profiles under the user's home and makes a source of each store.

#include "../discovery/home_census.h"
#include "../kit/home_context.h"
#include "../source/cache_source.h"

namespace quillet::urlcache::chromium {

// One source per store of every Chromium-engine application of `home`.
void appendChromiumSources(const HomeContext &home, HomeCensus &census, SourceList &sources);

} // namespace quillet::urlcache::chromium
