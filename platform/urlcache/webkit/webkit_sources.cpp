#include "webkit_sources.h"

#include "cookie_text_source.h"
#include "webkit_applications.h"
#include "webkit_cache_source.h"
#include "webkit_cookie_source.h"
#include "webkit_history_source.h"

namespace quillet::urlcache::webkit {

void appendWebKitSources(DiscoveryContext &context, SourceList &sources)
{
    const HomeContext &home = context.home();
    for (const WebKitApplication &app : findWebKitApplications(context)) {
        const std::string name = "webkit " + app.name;
        for (const std::string &cache : app.caches)
            sources.push_back(withOrigin(
                std::make_shared<WebKitCacheSource>(home, cache, app.folders, name + " cache"), app.origin, "cache"));
        if (!app.cookieDatabase.empty())
            sources.push_back(withOrigin(
                std::make_shared<WebKitCookieSource>(home, app.cookieDatabase, app.folders, name + " cookies"),
                app.origin, "cookies"));
        if (!app.cookieText.empty())
            sources.push_back(
                withOrigin(std::make_shared<CookieTextSource>(home, app.cookieText, app.folders, name + " cookies"),
                    app.origin, "cookies"));
        if (!app.epiphanyHistory.empty())
            sources.push_back(withOrigin(std::make_shared<WebKitHistorySource>(home, app.epiphanyHistory,
                                             HistoryFormat::Epiphany, app.folders, name + " history"),
                app.origin, "history"));
        if (!app.luakitHistory.empty())
            sources.push_back(withOrigin(std::make_shared<WebKitHistorySource>(home, app.luakitHistory,
                                             HistoryFormat::Luakit, app.folders, name + " history"),
                app.origin, "history"));
    }
}

} // namespace quillet::urlcache::webkit
