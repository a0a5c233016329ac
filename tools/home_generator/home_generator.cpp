/*
 * Collects a size for each browser engine and then has that engine's own writer generate a profile
 * under one home folder. The setters only store sizes and return the object for chaining; nothing
 * is written until generate(), which maps each size to the writer's options and gathers the cache
 * folders.
 */
#include "home_generator.h"

#include "chromium_writer/profile_generator.h"
#include "firefox_writer/profile_generator.h"
#include "webkit_writer/profile_generator.h"

namespace quillet::generator {

// Calling a setter again replaces the earlier size.
HomeProfiles &HomeProfiles::chromium(ProfileSize size, std::uint64_t sparseEvery)
{
    m_chromium = size;
    m_sparseEvery = sparseEvery;
    return *this;
}

HomeProfiles &HomeProfiles::firefox(ProfileSize size)
{
    m_firefox = size;
    return *this;
}

HomeProfiles &HomeProfiles::webkit(ProfileSize size)
{
    m_webkit = size;
    return *this;
}

std::vector<std::string> HomeProfiles::generate(const std::string &home) const
{
    std::vector<std::string> cacheFolders;
    // An engine with all counts at zero adds no folder, so a position in the result does not tell
    // the engine. One count above zero is enough to generate a profile.
    if (!m_chromium.none()) {
        writer::ProfileOptions options;
        options.home = home;
        options.cacheEntries = m_chromium.cached;
        options.cookies = m_chromium.cookies;
        options.historyUrls = m_chromium.visited;
        options.sparseEvery = m_sparseEvery;
        cacheFolders.push_back(writer::generateChromiumProfile(options).cacheDir);
    }
    if (!m_firefox.none()) {
        // All three counts are set, so the large defaults of GeneratedCounts never apply here.
        firefoxwriter::GeneratedCounts counts;
        counts.cacheEntries = m_firefox.cached;
        counts.cookies = m_firefox.cookies;
        counts.places = m_firefox.visited;
        cacheFolders.push_back(firefoxwriter::generateFirefoxProfile(home, counts).cacheDir);
    }
    if (!m_webkit.none()) {
        webkitwriter::ProfileOptions options;
        options.home = home;
        options.records = m_webkit.cached;
        options.cookies = m_webkit.cookies;
        options.historyUrls = m_webkit.visited;
        cacheFolders.push_back(webkitwriter::generateWebKitProfile(options).cacheDir);
    }
    return cacheFolders;
}

} // namespace quillet::generator
