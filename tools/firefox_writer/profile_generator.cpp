/*
 * Fills a home folder with a synthetic Firefox profile: folders and profiles.ini first, then cache
 * entries, pages with visits and bookmarks, and cookies. One Sequence with a fixed seed runs
 * through the three bulk writers in that order, so equal counts give equal values, while another
 * cache count or one more draw shifts everything drawn later. A failed folder or file throws, and
 * what was written before it stays.
 */
#include "profile_generator.h"

#include "cache2_writer.h"
#include "profile_writer.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace quillet::firefoxwriter {

namespace {

// The same instant as the fixed date header in writeCache; the two change together.
constexpr std::uint32_t kBaseTime = 1797305800; // Dec 2026, seconds since 1970
constexpr std::size_t kSites = 500;

// A small deterministic generator, so that runs are comparable.
class Sequence {
public:
    std::uint32_t next()
    {
        // The product wraps modulo 2^64, which unsigned arithmetic allows. The shift keeps the top
        // 31 bits, as the low bits of such a generator repeat soonest.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    // The bound must not be 0, as the remainder would divide by it.
    std::uint32_t below(std::uint32_t bound) { return next() % bound; }

private:
    std::uint64_t m_state = 0x2545F4914F6CDD1Dull;
};

std::string site(std::size_t n)
{
    return "https://site" + std::to_string(n % kSites) + ".example";
}

void writeFile(const std::string &path, const std::string &bytes)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

void writeCache(const std::string &entriesDir, std::size_t count, Sequence &random)
{
    const char *types[] = { "text/html", "text/javascript", "image/png", "text/css", "application/json" };
    for (std::size_t i = 0; i < count; ++i) {
        Cache2EntryContent content;
        const std::string origin = site(i);
        // The entry number in the path keeps the keys apart; without it two entries could share a
        // file name and overwrite each other.
        content.key = "O^partitionKey=%28https%2C" + origin.substr(8) + "%29,:" + origin + "/assets/"
            + std::to_string(i) + "/resource?v=" + std::to_string(random.below(100));
        // From 100 to 3099 bytes, so the body stays within one hashed chunk.
        content.data.assign(100 + random.below(3000), static_cast<char>('a' + i % 26));
        content.lastModified = kBaseTime - random.below(86400 * 30);
        content.lastFetched = content.lastModified + random.below(86400);
        content.fetchCount = 1 + random.below(5);
        content.frecency = random.next();
        content.expirationTime = content.lastModified + 3600;
        content.flags = i % 1000 == 0 ? 1 : 0;
        const std::string length = std::to_string(content.data.size());
        const std::string head = responseHead("HTTP/1.1 200 OK",
            { "content-type: " + std::string(types[i % 5]), "content-length: " + length,
                "date: Tue, 15 Dec 2026 03:36:40 GMT", "last-modified: Tue, 01 Dec 2026 10:00:00 GMT",
                "cache-control: public, max-age=3600", "etag: \"" + std::to_string(random.next()) + "\"",
                "X-Firefox-Spdy: h2" });
        // The original headers are the head without its status line. ctid follows the same i % 5
        // as the content type. Braced lists are evaluated left to right, which fixes the order of
        // the two draws.
        content.elements = { { "request-method", "GET" }, { "response-head", head },
            { "original-response-headers", head.substr(head.find("\r\n") + 2) }, { "ctid", std::to_string(1 + i % 5) },
            { "net-response-time-onstart", std::to_string(random.below(500)) },
            { "net-response-time-onstop", std::to_string(random.below(900)) } };
        writeFile(entriesDir + "/" + cache2FileName(content.key), cache2FileBytes(content));
    }
}

void writePlaces(const std::string &profileDir, std::size_t count, Sequence &random)
{
    PlacesWriter places(profileDir);
    const std::int64_t baseMicros = std::int64_t(kBaseTime) * 1000000;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t id
            = places.addPlace(site(i) + "/article/" + std::to_string(i) + "?ref=" + std::to_string(random.below(1000)),
                "Article " + std::to_string(i));
        const int visits = 1 + static_cast<int>(random.below(2));
        // Visits fall up to 90 days before the base time. Widening before the multiplication
        // matters: 90 days in microseconds do not fit 32 bits.
        for (int v = 0; v < visits; ++v)
            places.addVisit(id, baseMicros - std::int64_t(random.below(86400u * 90)) * 1000000, 1);
        if (i % 500 == 0)
            places.addBookmark(id, "Bookmark " + std::to_string(i));
    }
    places.close();
}

void writeCookies(const std::string &profileDir, std::size_t count, Sequence &random)
{
    CookiesWriter cookies(profileDir);
    const std::int64_t baseMicros = std::int64_t(kBaseTime) * 1000000;
    for (std::size_t i = 0; i < count; ++i) {
        CookieRow c;
        // Built with append, not operator+ on literals: GCC 12 warns wrongly (-Wrestrict) about those once inlined.
        c.name = std::string("c").append(std::to_string(i));
        c.value = std::string(8 + random.below(40), 'v');
        // Every third cookie, from the first, gets a leading dot: 3 gives ".site3.example".
        c.host = std::string(i % 3 == 0 ? "." : "").append(site(i).substr(8));
        c.path = std::string(1, '/');
        c.creationTime = baseMicros - std::int64_t(random.below(86400u * 60)) * 1000000;
        c.lastAccessed = c.creationTime + 1000000;
        c.updateTime = c.lastAccessed;
        // Milliseconds, unlike the microseconds of the other times: 30 days after creation. A
        // cookie made 40 days before the base time has therefore expired by then.
        c.expiry = (c.creationTime / 1000) + 86400000LL * 30;
        cookies.add(c);
    }
    cookies.close();
}

} // namespace

constexpr const char *kRelativePath = "qu1ll3t0.default-esr";

// Builds the paths without touching the disk, so they can be had without generating anything.
GeneratedProfile generatedProfileIn(const std::string &home)
{
    return { home + "/.config/mozilla/firefox/" + kRelativePath,
        home + "/.cache/mozilla/firefox/" + kRelativePath + "/cache2" };
}

GeneratedProfile generateFirefoxProfile(const std::string &home, const GeneratedCounts &counts)
{
    GeneratedProfile profile = generatedProfileIn(home);
    // mkpath makes the parents too and accepts folders that exist; QFile would not create them.
    if (!QDir().mkpath(QString::fromStdString(profile.profileDir))
        || !QDir().mkpath(QString::fromStdString(profile.cacheDir + "/entries")))
        throw std::runtime_error("cannot make the profile folders in " + home);
    // The path is relative to the folder that holds profiles.ini, hence the shared constant.
    writeProfilesIni(home + "/.config/mozilla/firefox", { { "default-esr", kRelativePath, true } });
    writeFile(profile.profileDir + "/.parentlock", "");
    Sequence random;
    writeCache(profile.cacheDir + "/entries", counts.cacheEntries, random);
    writePlaces(profile.profileDir, counts.places, random);
    writeCookies(profile.profileDir, counts.cookies, random);
    return profile;
}

} // namespace quillet::firefoxwriter
