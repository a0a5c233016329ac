#include "firefox_sources.h"

#include "firefox_cache_source.h"
#include "firefox_cookie_source.h"
#include "firefox_history_source.h"
#include "firefox_profiles.h"

namespace quillet::urlcache {

void appendFirefoxSources(const HomePaths &paths, SourceList &sources)
{
    for (const firefox::FirefoxProfile &profile : firefox::findFirefoxProfiles(paths)) {
        const std::string name = "firefox " + (profile.name.empty() ? profile.profileDir : profile.name);
        sources.push_back(std::make_shared<firefox::FirefoxCacheSource>(profile.profileDir, profile.cacheDir,
                                                                         name + " cache"));
        sources.push_back(std::make_shared<firefox::FirefoxCookieSource>(profile.profileDir, name + " cookies"));
        sources.push_back(std::make_shared<firefox::FirefoxHistorySource>(profile.profileDir, name + " history"));
    }
}

} // namespace quillet::urlcache
