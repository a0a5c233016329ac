#include "source_discovery.h"

namespace quillet::urlcache {

SourceList discoverSources(const HomePaths &paths)
{
    // Browser sources are added here as their readers land.
    (void)paths;
    return {};
}

} // namespace quillet::urlcache
