#pragma once
// Finds every browser store of one home and makes one source of each.

#include <urlcache/kit/home_context.h>
#include <urlcache/source/cache_source.h>

namespace quillet::urlcache {

SourceList discoverSources(const HomeContext &home);

} // namespace quillet::urlcache
