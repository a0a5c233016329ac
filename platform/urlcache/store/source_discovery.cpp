#include "source_discovery.h"

#include "../chromium/chromium_sources.h"
#include "../firefox/firefox_sources.h"
#include "../webkit/webkit_sources.h"

namespace quillet::urlcache {

SourceList discoverSources(const HomeContext &home)
{
    SourceList sources;
    // One look at the home's folders serves the three engines.
    HomeCensus census(home);
    chromium::appendChromiumSources(home, census, sources);
    firefox::appendFirefoxSources(home, census, sources);
    webkit::appendWebKitSources(home, census, sources);
    return sources;
}

} // namespace quillet::urlcache
