#include "chromium_sources.h"

#include "chromium_cache_source.h"
#include "chromium_cookie_source.h"
#include "chromium_history_source.h"
#include "chromium_profiles.h"

namespace quillet::urlcache {

void appendChromiumSources(const HomePaths &paths, SourceList &sources)
{
    for (const ChromiumProfile &profile : findChromiumProfiles(paths)) {
        const std::string label = profile.browser + ' ' + profile.name;
        if (!profile.cacheDir.empty())
            sources.push_back(std::make_shared<ChromiumCacheSource>(profile.cacheDir, profile.userDataDir, label + " cache"));
        if (!profile.cookiesPath.empty())
            sources.push_back(
                std::make_shared<ChromiumCookieSource>(profile.cookiesPath, profile.userDataDir, label + " cookies"));
        if (!profile.historyPath.empty())
            sources.push_back(
                std::make_shared<ChromiumHistorySource>(profile.historyPath, profile.userDataDir, label + " history"));
    }
}

} // namespace quillet::urlcache
