#include "firefox_sources.h"

#include "firefox_cache_source.h"
#include "firefox_cookie_source.h"
#include "firefox_history_source.h"
#include "firefox_profiles.h"

namespace quillet::urlcache::firefox {

void appendFirefoxSources(const HomePaths &paths, SourceList &sources)
{
    for (const FirefoxProfile &profile : findFirefoxProfiles(paths)) {
        const std::string application
            = profile.installation.empty() ? profile.application : profile.installation + ' ' + profile.application;
        const std::string name = application + ' ' + (profile.name.empty() ? profile.profileDir : profile.name);
        if (!profile.cacheDir.empty())
            sources.push_back(
                std::make_shared<FirefoxCacheSource>(profile.profileDir, profile.cacheDir, name + " cache"));
        sources.push_back(std::make_shared<FirefoxCookieSource>(profile.profileDir, name + " cookies"));
        sources.push_back(std::make_shared<FirefoxHistorySource>(profile.profileDir, name + " history"));
    }
}

} // namespace quillet::urlcache::firefox
