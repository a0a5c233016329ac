#include "chromium_sources.h"

#include "app_history_source.h"
#include "chromium_cache_source.h"
#include "chromium_cookie_source.h"
#include "chromium_history_source.h"
#include "chromium_profiles.h"

namespace quillet::urlcache::chromium {

void appendChromiumSources(DiscoveryContext &context, SourceList &sources)
{
    const HomeContext &home = context.home();
    // Sources outlive one discovery (the store keeps them, with their address
    // maps, from one call to the next), so a reading of /proc is never reused:
    // an application started since must be seen before anything is deleted.
    const auto openFiles = std::make_shared<OpenFileTable>(home.owner(), std::chrono::milliseconds(0));
    for (const ChromiumProfile &profile : findChromiumProfiles(context)) {
        const std::string label = profile.label();
        const ChromiumStoreLock lock { profile.userDataDir, profile.heldFolders,
            profile.heldFolders.empty() ? nullptr : openFiles, home.owner() };
        if (!profile.cacheDir.empty())
            sources.push_back(
                withOrigin(std::make_shared<ChromiumCacheSource>(home, profile.cacheDir, lock, label + " cache"),
                    profile.origin, "cache"));
        if (!profile.cookiesPath.empty())
            sources.push_back(
                withOrigin(std::make_shared<ChromiumCookieSource>(home, profile.cookiesPath, lock, label + " cookies"),
                    profile.origin, "cookies"));
        if (!profile.historyPath.empty())
            sources.push_back(
                withOrigin(std::make_shared<ChromiumHistorySource>(home, profile.historyPath, lock, label + " history"),
                    profile.origin, "history"));
        if (!profile.appHistoryPath.empty())
            sources.push_back(withOrigin(std::make_shared<AppHistorySource>(home, profile.appHistoryPath,
                                             profile.appHistoryFormat, lock, label + " history"),
                profile.origin, "history"));
    }
}

} // namespace quillet::urlcache::chromium
