#pragma once
// Finds the WebKitGTK applications under the user's home and makes a source of each store.

#include "../home_paths.h"
#include "../url_cache_store.h"

namespace quillet::urlcache::webkit {

void appendWebKitSources(const HomePaths &paths, SourceList &sources);

} // namespace quillet::urlcache::webkit
