#pragma once
// Finds the Chromium profiles under the user's home and makes a source of each store.

#include "../kit/home_context.h"
#include "../source/cache_source.h"

namespace quillet::urlcache::chromium {

void appendChromiumSources(const HomeContext &home, SourceList &sources);

} // namespace quillet::urlcache::chromium
