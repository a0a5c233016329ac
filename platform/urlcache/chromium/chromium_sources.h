#pragma once
// Finds the Chromium profiles under the user's home and makes a source of each store.

#include <urlcache/discovery/discovery_context.h>
#include <urlcache/source/cache_source.h>

namespace quillet::urlcache::chromium {

// One source per store of every Chromium-engine application of the context's home.
void appendChromiumSources(DiscoveryContext &context, SourceList &sources);

} // namespace quillet::urlcache::chromium
