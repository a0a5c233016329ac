/*
 * Fills a home folder with invented cache records, cookies and history, then returns the paths it
 * used. One seeded random generator feeds the three stages in order and the clock is not read, so
 * the same options yield the same data; adding, removing or moving a random() call changes what
 * comes after it. The stages number their sites the same way, so the three stores refer to
 * overlapping hosts.
 */
#include "profile_generator.h"

#include "network_cache_writer.h"
#include "webkit_database_writer.h"

#include <wintime/civil_calendar.h>

#include <random>

namespace quillet::webkitwriter {

namespace {

constexpr std::int64_t kNow = 1797400000; // seconds since 1970, late 2026

// Needs a time at or after 1970, since a negative one could give a negative array index. The day
// table starts at Thursday because 1 January 1970 was one: 1797400000 falls on day 20803, 20803 %
// 7 is 6, and the result is "Wed, 16 Dec 2026 05:46:40 GMT".
std::string httpDate(std::int64_t seconds)
{
    static const char *days[] = { "Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed" };
    static const char *months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const std::int64_t daysSince = seconds / 86400;
    const plat::CivilDate date = plat::civilFromDays(daysSince);
    const std::int64_t second = seconds % 86400;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[daysSince % 7], int(date.day),
        months[date.month - 1], int(date.year), int(second / 3600), int(second / 60 % 60), int(second % 60));
    return text;
}

} // namespace

GeneratedProfile generateWebKitProfile(const ProfileOptions &options)
{
    GeneratedProfile profile;
    const std::string cacheBase = options.home + "/.cache/" + options.program;
    const std::string dataBase = options.home + "/.local/share/" + options.program;
    profile.cacheDir = cacheBase + "/WebKitCache";
    profile.cookiesPath = dataBase + "/cookies.sqlite";
    profile.historyPath = dataBase + "/ephy-history.db";

    std::mt19937 random(options.seed);
    const NetworkCacheWriter writer(profile.cacheDir);
    profile.recordsDir = writer.versionDir() + "/Records";
    // Large bodies repeat (the same script or image on many pages), so Blobs/ shares them.
    std::vector<std::string> largeBodies;
    largeBodies.reserve(64);
    // Sizes run from 17408 to 49664 bytes in steps of 512, all above the inline limit. The letters
    // repeat after 26 but the lengths differ, so the 64 bodies get different hashes.
    for (int i = 0; i < 64; ++i)
        largeBodies.emplace_back(kMaximumInlineBodySize + 1024 + std::size_t(i) * 512, char('a' + i % 26));
    for (std::uint64_t i = 0; i < options.records; ++i) {
        CachedResponse response;
        const std::string site = "https://site" + std::to_string(i % 700) + ".example";
        response.identifier = site + "/assets/" + std::to_string(i) + ".js?v=" + std::to_string(random() % 1000);
        response.mimeType = "text/javascript";
        response.timeStamp = double(kNow - std::int64_t(random() % (86400L * 30))) + 0.25;
        // With blobEvery at 3, records 0, 3, 6 and so on are large. Zero is tested first to avoid
        // dividing by it.
        const bool large = options.blobEvery != 0 && i % options.blobEvery == 0;
        // Small bodies have 200 to 3199 bytes and so stay inline.
        response.body = large ? largeBodies[i % largeBodies.size()] : std::string(200 + random() % 3000, 'x');
        response.headers = {
            { "Date", httpDate(std::int64_t(response.timeStamp)) },
            { "Content-Type", "text/javascript" },
            { "Content-Length", std::to_string(response.body.size()) },
            { "Cache-Control", "public, max-age=" + std::to_string(3600 + random() % 86400) },
            { "Last-Modified", httpDate(kNow - 86400L * 90) },
            { "ETag", "\"" + std::to_string(random()) + "\"" },
            { "Server", "nginx" },
        };
        writer.write(response);
    }

    std::vector<Cookie> cookies;
    for (std::uint64_t i = 0; i < options.cookies; ++i)
        cookies.push_back({ "c" + std::to_string(i), std::string(16 + random() % 48, 'v'),
            ".site" + std::to_string(i % 700) + ".example", "/", kNow + 86400L * 365, i % 2 == 0 });
    writeCookieDatabase(profile.cookiesPath, cookies);

    std::vector<HistoryPage> pages;
    pages.reserve(options.historyUrls);
    for (std::uint64_t i = 0; i < options.historyUrls; ++i) {
        HistoryPage page { "https://site" + std::to_string(i % 700) + ".example/page/" + std::to_string(i),
            "Page " + std::to_string(i), {} };
        // The limit is drawn again at each check, giving one to three visits: 0 passes any draw
        // and 3 passes none.
        for (std::uint32_t v = 0; v <= random() % 3; ++v)
            page.visits.push_back((kNow - std::int64_t(random() % (86400L * 365))) * 1000000);
        pages.push_back(std::move(page));
    }
    writeEpiphanyHistory(profile.historyPath, pages);
    return profile;
}

} // namespace quillet::webkitwriter
