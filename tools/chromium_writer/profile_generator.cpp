/*
 * Builds a synthetic Chromium profile on disk: folders and small settings files first, then the
 * cache entries with their index, then the cookie and history databases. One random generator
 * feeds all three parts in turn, so an extra draw in one changes the values after it. Each write
 * goes through a check that throws, so the first failure ends the run and leaves what was already
 * written in place.
 */
#include "profile_generator.h"

#include "chromium_database_writer.h"
#include "simple_cache_writer.h"

#include <urlcache/chromium/cache_key.h>

#include <QDir>

#include <ctime>
#include <random>
#include <stdexcept>

namespace quillet::writer {

namespace {

const char *const kHosts[] = { "news.example", "shop.example", "cdn.example.net", "video.example.org",
    "static.example.com", "api.example.io", "mail.example", "blog.example.dev" };
// Runs parallel to kTypes: one index picks both, so "js" at 1 goes with "text/javascript". Both
// arrays must keep the same length and order.
const char *const kKinds[] = { "img", "js", "css", "font", "api", "page" };
const char *const kTypes[]
    = { "image/png", "text/javascript", "text/css", "font/woff2", "application/json", "text/html" };

// Formats in UTC, as the literal GMT demands: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string httpDate(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

void require(bool ok, const std::string &what)
{
    if (!ok)
        throw std::runtime_error("cannot write " + what);
}

void mkpath(const std::string &path)
{
    require(QDir().mkpath(QString::fromStdString(path)), path);
}

} // namespace

GeneratedProfile generateChromiumProfile(const ProfileOptions &options)
{
    GeneratedProfile out;
    const std::string userData = options.home + "/.config/" + options.browser;
    const std::string profileDir = userData + '/' + options.profile;
    out.cacheDir = options.home + "/.cache/" + options.browser + '/' + options.profile + "/Cache/Cache_Data";
    out.cookiesPath = profileDir + "/Cookies";
    out.historyPath = profileDir + "/History";
    mkpath(profileDir);
    // Creates the cache folder as well, as the parent of index-dir.
    mkpath(out.cacheDir + "/index-dir");
    require(writeFile(userData + "/Local State",
                "{\"profile\": {\"info_cache\": {\"" + options.profile + "\": {\"name\": \"Person 1\"}}}}"),
        "Local State");
    require(writeFile(profileDir + "/Preferences", "{}"), "Preferences");
    require(writeFile(out.cacheDir + "/index", fakeIndexFile()), "index");

    // The same seed repeats the draws, but dates also depend on the current time, so two runs need
    // not give identical files.
    std::mt19937 random(options.seed);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::vector<IndexRecord> index;
    index.reserve(static_cast<std::size_t>(options.cacheEntries));
    std::string body;
    for (std::uint64_t i = 0; i < options.cacheEntries; ++i) {
        const std::size_t host = random() % std::size(kHosts);
        const std::size_t kind = random() % std::size(kKinds);
        const std::string url = "https://" + std::string(kHosts[host]) + '/' + kKinds[kind] + '/' + std::to_string(i)
            + "?v=" + std::to_string(random() % 1000);
        // The site matches the URL's own host only when i is a multiple of 8, the number of hosts;
        // with host 6 and i 3 it is host 1.
        const std::string site = "https://" + std::string(kHosts[(host + i) % std::size(kHosts)]);
        const std::string key = "1/0/_dk_" + site + ' ' + site + ' ' + url;
        const std::int64_t received = now - static_cast<std::int64_t>(random() % (30L * 86400));
        // With sparseEvery 10, entries 9, 19, 29 and so on are sparse. Testing for 0 first avoids
        // a division by zero.
        const bool sparse = options.sparseEvery != 0 && i % options.sparseEvery == options.sparseEvery - 1;
        // Ordinary bodies have 200 to 1999 bytes of one letter. A sparse entry has an empty body
        // and skips this draw; its data goes into the separate file below.
        body.assign(sparse ? 0 : 200 + random() % 1800, static_cast<char>('a' + i % 26));
        std::vector<std::string> headers
            = { sparse ? "HTTP/1.1 206 Partial Content" : "HTTP/1.1 200 OK", "Date: " + httpDate(received),
                  std::string("Content-Type: ") + kTypes[kind], "Content-Length: " + std::to_string(body.size()),
                  "Last-Modified: " + httpDate(received - 86400 * static_cast<std::int64_t>(1 + i % 90)) };
        // Entries rotate through three cases: a max-age (i 3 gives 603 seconds), an Expires one
        // hour after receipt, and neither.
        if (i % 3 == 0)
            headers.push_back("Cache-Control: public, max-age=" + std::to_string(600 + i % 86400));
        else if (i % 3 == 1)
            headers.push_back("Expires: " + httpDate(received + 3600));
        const std::string stream0 = responseInfoPickle(
            micros1601FromUnixSeconds(received) - 1500, micros1601FromUnixSeconds(received), storedHeaders(headers));
        // The hash of the key names the entry's files and identifies its index record, so all of
        // them must use this one value.
        const std::uint64_t hash = urlcache::chromium::entryHashOfKey(key);
        const std::string file = simpleEntryFile(key, body, stream0);
        require(writeFile(out.cacheDir + '/' + urlcache::chromium::entryFileName(hash, '0'), file), "cache entry");
        std::uint64_t size = file.size();
        if (sparse) {
            const std::string sparseFile
                = simpleSparseFile(key, { { 0, std::string(4096, 'r') }, { 4096, std::string(4096, 's') } });
            require(writeFile(out.cacheDir + '/' + urlcache::chromium::entryFileName(hash, 's'), sparseFile),
                "sparse file");
            size += sparseFile.size();
        }
        // Covers both files of a sparse entry, and the index record gets the same sum.
        out.cacheBytes += size;
        index.push_back(
            { hash, micros1601FromUnixSeconds(received + static_cast<std::int64_t>(random() % 3600)), size });
    }
    // Written after the loop because it needs the hash, time and size of every entry.
    require(
        writeFile(out.cacheDir + "/index-dir/the-real-index", simpleIndexFile(index, micros1601FromUnixSeconds(now))),
        "index");

    {
        CookiesWriter cookies(out.cookiesPath);
        require(cookies.isOk(), out.cookiesPath);
        for (std::uint64_t i = 0; i < options.cookies; ++i) {
            const std::int64_t created
                = micros1601FromUnixSeconds(now - static_cast<std::int64_t>(random() % (90L * 86400)));
            CookieRow row;
            // Even rows get a leading dot: 0 gives ".news.example", 1 gives "shop.example". Hosts
            // repeat every eight rows, so the numbered name keeps rows distinct under the unique
            // index.
            row.host = (i % 2 == 0 ? "." : "") + std::string(kHosts[i % std::size(kHosts)]);
            row.name = "c" + std::to_string(i);
            row.path = i % 5 == 0 ? "/account" : "/";
            // Filler of 32, 48, 64 or 80 equal bytes after the prefix, not real ciphertext; row 5
            // gets 48 bytes of value 5.
            row.encryptedValue = "v10" + std::string(16 * (2 + i % 4), static_cast<char>(i));
            row.creation = created;
            // Every fourth cookie is a session cookie; the others expire 365 days after creation,
            // counted in microseconds.
            row.expires = i % 4 == 0 ? 0 : created + 86400LL * 365 * 1000000;
            row.lastAccess = created + 1000000;
            row.lastUpdate = created + 2;
            require(cookies.add(row), "cookie row");
        }
        // Called explicitly because the destructor would drop a commit failure.
        require(cookies.finish(), out.cookiesPath);
    }
    {
        HistoryWriter history(out.historyPath);
        require(history.isOk(), out.historyPath);
        for (std::uint64_t i = 0; i < options.historyUrls; ++i) {
            const std::int64_t visited
                = micros1601FromUnixSeconds(now - static_cast<std::int64_t>(random() % (365L * 86400)));
            const std::int64_t id = history.addUrl(
                { "https://" + std::string(kHosts[i % std::size(kHosts)]) + "/article/" + std::to_string(i),
                    "Article " + std::to_string(i), 1, 0, visited, false });
            // The id is tested first, so no visit is added for a URL that failed. The visit reuses
            // the URL's time, in line with its visit count of 1.
            require(id != 0 && history.addVisit({ id, visited }) != 0, "history row");
        }
        require(history.finish(), out.historyPath);
    }
    return out;
}

} // namespace quillet::writer
