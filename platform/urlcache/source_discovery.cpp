#include "source_discovery.h"

#include "chromium/chromium_sources.h"
#include "firefox/firefox_sources.h"
#include "webkit/webkit_sources.h"

namespace quillet::urlcache {

SourceList discoverSources(const HomePaths &paths)
{
    SourceList sources;
    appendChromiumSources(paths, sources);
    appendFirefoxSources(paths, sources);
    appendWebKitSources(paths, sources);
    return sources;
}

} // namespace quillet::urlcache
