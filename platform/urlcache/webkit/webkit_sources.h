#pragma once
// Finds the WebKitGTK applications under the user's home and makes a source of each store.

#include "../discovery/home_census.h"
#include "../kit/home_context.h"
#include "../source/cache_source.h"

namespace quillet::urlcache::webkit {

void appendWebKitSources(const HomeContext &home, HomeCensus &census, SourceList &sources);

} // namespace quillet::urlcache::webkit
