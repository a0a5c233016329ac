#include "firefox_sources.h"

namespace quillet::urlcache {

void appendFirefoxSources(const HomePaths &paths, SourceList &sources)
{
    (void)paths;
    (void)sources;
}

} // namespace quillet::urlcache
