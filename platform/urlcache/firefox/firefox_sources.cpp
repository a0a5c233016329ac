/*
 * Turns each Firefox profile found into sources appended to the caller's list: the cache where its
 * folder may be used, then cookies and history. Each carries the profile's origin with its own
 * store kind, and a readable name.
 */
#include "firefox_sources.h"

#include "firefox_cache_source.h"
#include "firefox_cookie_source.h"
#include "firefox_history_source.h"
#include "firefox_profiles.h"

namespace quillet::urlcache::firefox {

void appendFirefoxSources(DiscoveryContext &context, SourceList &sources)
{
    const HomeContext &home = context.home();
    for (const FirefoxProfile &profile : findFirefoxProfiles(context)) {
        const std::string application
            = profile.installation.empty() ? profile.application : profile.installation + ' ' + profile.application;
        // A native profile named "default" gives "firefox default", then " cache" and so on; a
        // nameless one shows its folder.
        const std::string name = application + ' ' + (profile.name.empty() ? profile.profileDir : profile.name);
        // Only an empty path drops the cache; a folder that does not exist still gets a source.
        if (!profile.cacheDir.empty())
            sources.push_back(withOrigin(
                std::make_shared<FirefoxCacheSource>(home, profile.profileDir, profile.cacheDir, name + " cache"),
                profile.origin, "cache"));
        sources.push_back(withOrigin(std::make_shared<FirefoxCookieSource>(home, profile.profileDir, name + " cookies"),
            profile.origin, "cookies"));
        sources.push_back(
            withOrigin(std::make_shared<FirefoxHistorySource>(home, profile.profileDir, name + " history"),
                profile.origin, "history"));
    }
}

} // namespace quillet::urlcache::firefox
