#include "source_discovery.h"

#include "../chromium/chromium_sources.h"
#include "../firefox/firefox_sources.h"
#include "../webkit/webkit_sources.h"

namespace quillet::urlcache {

SourceList discoverSources(const HomeContext &home)
{
    SourceList sources;
    chromium::appendChromiumSources(home, sources);
    firefox::appendFirefoxSources(home, sources);
    webkit::appendWebKitSources(home, sources);
    return sources;
}

} // namespace quillet::urlcache
