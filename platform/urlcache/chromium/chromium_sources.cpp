#include "chromium_sources.h"

namespace quillet::urlcache {

void appendChromiumSources(const HomePaths &paths, SourceList &sources)
{
    (void)paths;
    (void)sources;
}

} // namespace quillet::urlcache
