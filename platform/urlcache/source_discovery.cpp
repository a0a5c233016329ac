/*
 * Passes one list through the Chromium, Firefox and WebKit finders in turn and returns it with
 * what they have added.
 */
#include "source_discovery.h"

#include "chromium/chromium_sources.h"
#include "firefox/firefox_sources.h"
#include "webkit/webkit_sources.h"

namespace quillet::urlcache {

SourceList discoverSources(const HomePaths &paths)
{
    SourceList sources;
    chromium::appendChromiumSources(paths, sources);
    firefox::appendFirefoxSources(paths, sources);
    webkit::appendWebKitSources(paths, sources);
    return sources;
}

} // namespace quillet::urlcache
