#include "hostile_home.h"

#include "cache2_writer.h"
#include "profile_writer.h"
#include <urlcache/chromium/cache_key.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace quillet::test_support {

namespace fs = std::filesystem;
namespace ff = quillet::firefoxwriter;

namespace {

std::string chromiumKey(const std::string &url)
{
    return "1/0/_dk_http://127.0.0.1 http://127.0.0.1 " + url;
}

std::string firefoxKey(const std::string &url)
{
    return "O^partitionKey=%28http%2C127.0.0.1%29,:" + url;
}

void check(bool ok, const std::string &what)
{
    if (!ok)
        throw std::runtime_error("fixture: " + what);
}

} // namespace

const std::vector<std::string> HostileAddresses::chromiumCache = { kSite + "/a.png", kSite + "/b.png" };
const std::vector<std::string> HostileAddresses::chromiumCookies = { "Cookie:abc@127.0.0.1/", "Cookie:def@127.0.0.1/" };
const std::vector<std::string> HostileAddresses::chromiumHistory
    = { "Visited: " + kSite + "/abc", "Visited: " + kSite + "/def" };
const std::vector<std::string> HostileAddresses::firefoxCache = { kSite + "/app.js", kSite + "/app2.js" };
const std::vector<std::string> HostileAddresses::firefoxCookies
    = { "Cookie:fsid@127.0.0.1/", "Cookie:fsid2@127.0.0.1/" };
const std::vector<std::string> HostileAddresses::firefoxHistory
    = { "Visited: " + kSite + "/ff1", "Visited: " + kSite + "/ff2" };

std::set<std::string> HostileAddresses::all()
{
    std::set<std::string> all;
    for (const auto *store :
        { &chromiumCache, &chromiumCookies, &chromiumHistory, &firefoxCache, &firefoxCookies, &firefoxHistory })
        all.insert(store->begin(), store->end());
    return all;
}

HostileHome::HostileHome()
    : m_disk(m_outside.path().toStdString() + "/disk")
    , m_foreign(m_outside.path().toStdString() + "/foreign")
    , m_chromium(m_home.path() + "/.config", m_home.path() + "/.cache")
{
    makeFolders(m_disk);
    makeFolders(m_foreign);

    // Chromium: two cached responses (one with sparse data), two cookies, two pages.
    for (const std::string &url : HostileAddresses::chromiumCache) {
        CachedResponse response { chromiumKey(url), "body", { "HTTP/1.1 200 OK" }, kFixtureTime1601, {} };
        if (url.ends_with("/b.png"))
            response.sparse = { { 0, "range" } };
        m_chromium.addCacheEntry(response);
    }
    m_chromium.writeIndex({});
    m_chromium.writeLocalState({ "Default" });
    {
        writer::CookiesWriter cookies(m_chromium.cookiesPath());
        for (const char *name : { "abc", "def" })
            check(cookies.add({ "127.0.0.1", name, "/", "v", "", "", 1, 0, 1, 1 }), "chromium cookie");
        check(cookies.finish(), "chromium cookies");
        writer::HistoryWriter history(m_chromium.historyPath());
        for (const char *page : { "/abc", "/def" })
            history.addVisit({ history.addUrl({ kSite + page, "", 1, 0, 10 }), 10 });
        check(history.finish(), "chromium history");
    }

    // Firefox, laid out as a new profile of Firefox ESR.
    ff::writeProfilesIni(firefoxRoot(), { { "default-esr", "t3st0001.default-esr", true } });
    makeFolders(firefoxProfile());
    makeFolders(firefoxCache() + "/entries");
    writer::writeFile(firefoxProfile() + "/.parentlock", "");
    {
        ff::CookiesWriter cookies(firefoxProfile());
        cookies.add({ "fsid", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
        cookies.add({ "fsid2", "1", "127.0.0.1", "/", 0, 1, 1, 1, "" });
        cookies.close();
        ff::PlacesWriter places(firefoxProfile());
        places.addVisit(places.addPlace(kSite + "/ff1"), 1000000);
        places.addVisit(places.addPlace(kSite + "/ff2"), 2000000);
        places.close();
    }
    for (const std::string &url : HostileAddresses::firefoxCache) {
        ff::Cache2EntryContent content;
        content.key = firefoxKey(url);
        content.data = "body of " + url;
        content.elements = { { "response-head", "HTTP/1.1 200 OK\r\n" } };
        writer::writeFile(firefoxCache() + "/entries/" + ff::cache2FileName(content.key), ff::cache2FileBytes(content));
    }
}

std::string HostileHome::chromiumCacheFile(const std::string &path, char suffix) const
{
    return m_chromium.cacheDir() + '/'
        + urlcache::chromium::entryFileName(urlcache::chromium::entryHashOfKey(chromiumKey(kSite + path)), suffix);
}

std::string HostileHome::firefoxCacheFile(const std::string &path) const
{
    return firefoxCache() + "/entries/" + ff::cache2FileName(firefoxKey(kSite + path));
}

void HostileHome::moveBehindLink(const std::string &path, const std::string &folder) const
{
    const std::string target = folder + '/' + fs::path(path).filename().string();
    fs::rename(path, target);
    fs::create_symlink(target, path);
    if (folder == m_foreign)
        giveToNobody(target);
}

void HostileHome::moveFirefoxProfileTo(const std::string &folder) const
{
    const std::string target = folder + "/t3st0001.default-esr";
    fs::rename(firefoxProfile(), target);
    ff::writeProfilesIni(firefoxRoot(), { { "default-esr", target, false } });
    if (folder == m_foreign)
        giveToNobody(target);
}

} // namespace quillet::test_support
