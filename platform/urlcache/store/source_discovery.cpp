#include "source_discovery.h"

#include <urlcache/chromium/chromium_sources.h>
#include <urlcache/firefox/firefox_sources.h>
#include <urlcache/webkit/webkit_sources.h>

namespace quillet::urlcache {

SourceList discoverSources(const HomeContext &home)
{
    SourceList sources;
    // One look at the home's folders and one admission serve the three
    // engines: a store one engine was given is no other's.
    DiscoveryContext context(home);
    chromium::appendChromiumSources(context, sources);
    firefox::appendFirefoxSources(context, sources);
    webkit::appendWebKitSources(context, sources);
    return sources;
}

} // namespace quillet::urlcache
