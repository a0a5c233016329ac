// Deleting many entries of a large home, one DeleteUrlCacheEntry per address
// as the program does for each selected row, against a plain baseline
// measured in the same run on an identical copy of the home: unlink of the
// same entry files and one parameterised DELETE per row in the same
// databases (opened once, with their own journal mode).
//
// The home holds a Chromium and a Firefox profile, each with 30,000 cache
// entries, 3,000 cookies and 100,000 visited addresses. The program lists
// the home once first, as the viewer does before the user selects rows;
// 1,000 random listed addresses are then deleted: 400 cached URLs, 200
// cookies and 400 visited addresses.
//
// Prints the milliseconds per deletion and "ratio delete_many <ours / plain> 2".
// Usage: delete_many_bench [folder to generate in (kept afterwards)]

#include "bench_clock.h"
#include "listing_baseline.h"
#include <quillet/host/own_home.h>

#include "chromium_writer/profile_generator.h"
#include "firefox_writer/profile_generator.h"
#include "last_error.h"
#include "urlcache/api/url_cache_api.h"
#include "urlcache/firefox/places_url_hash.h"
#include "urlcache/source/entry_address.h"
#include "urlcache/store/url_cache_store.h"

#include <QTemporaryDir>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace uc = quillet::urlcache;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Listed {
    std::string url;
    std::string file;
};

// Walks the whole store as the control does: probe, then fetch.
std::vector<Listed> listAll()
{
    std::vector<Listed> listed;
    quillet::bench::walkUrlCacheApi([&listed](const plat::INTERNET_CACHE_ENTRY_INFOA &record) {
        listed.push_back({ record.lpszSourceUrlName, record.lpszLocalFileName });
    });
    return listed;
}

// The plain counterpart of one deletion: databases stay open across them.
class PlainDeleter {
public:
    ~PlainDeleter()
    {
        for (auto &[path, statement] : m_statements)
            sqlite3_finalize(statement);
        for (auto &[path, db] : m_databases)
            sqlite3_close(db);
    }

    // `item` as listed in the other copy of the home; `from`/`to` map its paths.
    bool remove(const Listed &item, const std::string &from, const std::string &to)
    {
        const std::string file = to + item.file.substr(from.size());
        switch (uc::addressKind(item.url)) {
        case uc::AddressKind::CachedUrl:
            return removeEntryFiles(file);
        case uc::AddressKind::Cookie: {
            const auto readings = uc::parseCookieAddress(item.url);
            const bool chromium = file.ends_with("/Cookies");
            sqlite3_stmt *statement = prepare(file,
                chromium ? "DELETE FROM cookies WHERE host_key = ?1 AND name = ?2 AND path = ?3"
                         : "DELETE FROM moz_cookies WHERE host = ?1 AND name = ?2 AND path = ?3");
            sqlite3_bind_text(statement, 1, readings.at(0).host.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, readings.at(0).name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 3, readings.at(0).path.c_str(), -1, SQLITE_TRANSIENT);
            return run(statement);
        }
        case uc::AddressKind::Visited: {
            const std::string url = uc::visitedUrlOf(item.url).value_or(std::string());
            const bool chromium = file.ends_with("/History");
            // Each by the index its browser keeps for the address.
            sqlite3_stmt *statement = prepare(file,
                chromium ? "DELETE FROM urls WHERE url = ?1"
                         : "DELETE FROM moz_places WHERE url_hash = ?2 AND url = ?1");
            sqlite3_bind_text(statement, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            if (!chromium)
                sqlite3_bind_int64(statement, 2, uc::firefox::placesUrlHash(url));
            return run(statement);
        }
        }
        return false;
    }

private:
    static bool removeEntryFiles(const std::string &file)
    {
        // A Chromium entry may have stream-2 and sparse files beside its _0.
        if (file.ends_with("_0")) {
            const std::string stem = file.substr(0, file.size() - 1);
            ::unlink((stem + "1").c_str());
            ::unlink((stem + "s").c_str());
        }
        return ::unlink(file.c_str()) == 0;
    }

    sqlite3_stmt *prepare(const std::string &path, const char *sql)
    {
        auto &statement = m_statements[path];
        if (statement == nullptr) {
            sqlite3 *&db = m_databases[path];
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        }
        return statement;
    }

    static bool run(sqlite3_stmt *statement)
    {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }

    std::map<std::string, sqlite3 *> m_databases;
    std::map<std::string, sqlite3_stmt *> m_statements;
};

void useHome(const std::string &home)
{
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    uc::installUrlCacheStore(std::make_shared<uc::HomeStore>(quillet::host::ownHome()));
}

// 1,000 distinct addresses of the listing: 400 cached URLs, 200 cookies, 400 visited.
std::vector<Listed> choose(const std::vector<Listed> &listed)
{
    std::map<uc::AddressKind, std::vector<const Listed *>> byKind;
    for (const Listed &item : listed)
        byKind[uc::addressKind(item.url)].push_back(&item);
    const std::map<uc::AddressKind, std::size_t> wanted { { uc::AddressKind::CachedUrl, 400 },
        { uc::AddressKind::Cookie, 200 }, { uc::AddressKind::Visited, 400 } };
    std::mt19937 random(20261215);
    std::vector<Listed> chosen;
    for (auto &[kind, items] : byKind) {
        std::shuffle(items.begin(), items.end(), random);
        std::vector<std::string> taken;
        for (const Listed *item : items) {
            if (taken.size() == wanted.at(kind))
                break;
            if (std::find(taken.begin(), taken.end(), item->url) == taken.end()) {
                taken.push_back(item->url);
                chosen.push_back(*item);
            }
        }
    }
    std::shuffle(chosen.begin(), chosen.end(), random); // selected rows come in any order of kinds
    return chosen;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const std::string ours = root + "/ours";
    const std::string plain = root + "/plain";

    const auto generateStart = Clock::now();
    quillet::writer::ProfileOptions chromium;
    chromium.home = ours;
    chromium.cacheEntries = 30000;
    chromium.cookies = 3000;
    chromium.historyUrls = 100000;
    quillet::writer::generateChromiumProfile(chromium);
    quillet::firefoxwriter::GeneratedCounts firefox;
    firefox.cacheEntries = 30000;
    firefox.cookies = 3000;
    firefox.places = 100000;
    quillet::firefoxwriter::generateFirefoxProfile(ours, firefox);
    std::filesystem::copy(ours, plain, std::filesystem::copy_options::recursive);
    std::printf("generated and copied the home in %.1f s\n", secondsSince(generateStart));
    // The generated files reach the disk first: otherwise their write-back
    // slows the syncs of whichever side happens to run while it goes on.
    ::sync();
    // The files stand still for a moment, as they do in a home whose browser is closed.
    ::sleep(2);

    useHome(ours);
    auto start = Clock::now();
    const std::vector<Listed> listed = listAll();
    const double listing = secondsSince(start);
    const std::vector<Listed> chosen = choose(listed);
    std::printf("listed %zu entries in %.2f s; deleting %zu addresses\n", listed.size(), listing, chosen.size());

    // The plain baseline first, on the copy.
    // Seconds by kind of address and by browser, to show where the time goes.
    std::map<std::string, std::pair<double, double>> byGroup;
    const auto groupOf = [](const Listed &item) {
        static const char *kinds[] = { "cached URLs", "cookies", "visited" };
        const bool isFirefox = item.file.find("/mozilla/") != std::string::npos;
        return std::string(isFirefox ? "firefox " : "chromium ") + kinds[static_cast<int>(uc::addressKind(item.url))];
    };

    start = Clock::now();
    std::size_t plainDone = 0;
    {
        PlainDeleter deleter;
        for (const Listed &item : chosen) {
            const auto one = Clock::now();
            plainDone += deleter.remove(item, ours, plain) ? 1u : 0u;
            byGroup[groupOf(item)].first += secondsSince(one);
        }
    }
    const double plainSeconds = secondsSince(start);

    start = Clock::now();
    std::size_t deleted = 0;
    for (const Listed &item : chosen) {
        const auto one = Clock::now();
        deleted += plat::DeleteUrlCacheEntry(item.url.c_str()) ? 1u : 0u;
        byGroup[groupOf(item)].second += secondsSince(one);
    }
    const double oursSeconds = secondsSince(start);
    for (const auto &[group, seconds] : byGroup)
        std::printf("  %-22s plain %.3f s, DeleteUrlCacheEntry %.3f s\n", group.c_str(), seconds.first, seconds.second);

    start = Clock::now();
    const std::size_t left = listAll().size();
    const double reload = secondsSince(start);

    std::printf("plain: %zu of %zu in %.3f s (%.2f ms each)\n", plainDone, chosen.size(), plainSeconds,
        1000 * plainSeconds / double(chosen.size()));
    std::printf("DeleteUrlCacheEntry: %zu of %zu in %.3f s (%.2f ms each); the reload after it %.2f s, %zu entries\n",
        deleted, chosen.size(), oursSeconds, 1000 * oursSeconds / double(chosen.size()), reload, left);
    quillet::bench::printRatio("delete_many", oursSeconds / plainSeconds, 2);
    return deleted == chosen.size() ? 0 : 1;
}
