#pragma once
// Finds the Firefox profiles under the user's home and makes a source of each store.

#include <urlcache/discovery/discovery_context.h>
#include <urlcache/source/cache_source.h>

namespace quillet::urlcache::firefox {

void appendFirefoxSources(DiscoveryContext &context, SourceList &sources);

} // namespace quillet::urlcache::firefox
