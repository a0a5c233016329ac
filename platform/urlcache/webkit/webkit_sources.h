#pragma once
// Finds the WebKitGTK applications under the user's home and makes a source of each store.

#include <urlcache/discovery/discovery_context.h>
#include <urlcache/source/cache_source.h>

namespace quillet::urlcache::webkit {

void appendWebKitSources(DiscoveryContext &context, SourceList &sources);

} // namespace quillet::urlcache::webkit
