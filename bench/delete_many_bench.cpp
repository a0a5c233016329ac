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
#include "floor_deletion.h"
#include "generated_homes.h"

#include <last_error.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/firefox/places_url_hash.h>
#include <urlcache/source/entry_address.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quillet::bench::ListedRow;
using quillet::bench::listRows;
using quillet::bench::secondsSince;
namespace uc = quillet::urlcache;

// The plain counterpart of one deletion: databases stay open across them,
// each row its own DELETE, with the database's own journal mode.
class PlainDeleter {
public:
    // `item` as listed in the other copy of the home; `from`/`to` map its paths.
    bool remove(const ListedRow &item, const std::string &from, const std::string &to)
    {
        using quillet::bench::DatabaseStatements;
        const std::string file = to + item.file.substr(from.size());
        switch (uc::addressKind(item.url)) {
        case uc::AddressKind::CachedUrl:
            return quillet::bench::removeEntryFiles(file);
        case uc::AddressKind::Cookie: {
            const auto readings = uc::parseCookieAddress(item.url);
            const bool chromium = file.ends_with("/Cookies");
            sqlite3_stmt *statement = m_statements.prepare(file,
                chromium ? "DELETE FROM cookies WHERE host_key = ?1 AND name = ?2 AND path = ?3"
                         : "DELETE FROM moz_cookies WHERE host = ?1 AND name = ?2 AND path = ?3");
            quillet::bench::bindCookie(statement, readings.at(0));
            return DatabaseStatements::run(statement);
        }
        case uc::AddressKind::Visited: {
            const std::string url = uc::visitedUrlOf(item.url).value_or(std::string());
            const bool chromium = file.ends_with("/History");
            // Each by the index its browser keeps for the address.
            sqlite3_stmt *statement = m_statements.prepare(file,
                chromium ? "DELETE FROM urls WHERE url = ?1"
                         : "DELETE FROM moz_places WHERE url_hash = ?2 AND url = ?1");
            sqlite3_bind_text(statement, 1, url.c_str(), -1, SQLITE_TRANSIENT);
            if (!chromium)
                sqlite3_bind_int64(statement, 2, uc::firefox::placesUrlHash(url));
            return DatabaseStatements::run(statement);
        }
        }
        return false;
    }

private:
    quillet::bench::DatabaseStatements m_statements { false };
};

// 1,000 distinct addresses of the listing: 400 cached URLs, 200 cookies, 400 visited.
std::vector<ListedRow> choose(const std::vector<ListedRow> &listed)
{
    std::map<uc::AddressKind, std::vector<const ListedRow *>> byKind;
    for (const ListedRow &item : listed)
        byKind[uc::addressKind(item.url)].push_back(&item);
    const std::map<uc::AddressKind, std::size_t> wanted { { uc::AddressKind::CachedUrl, 400 },
        { uc::AddressKind::Cookie, 200 }, { uc::AddressKind::Visited, 400 } };
    std::mt19937 random(20261215);
    std::vector<ListedRow> chosen;
    for (auto &[kind, items] : byKind) {
        std::shuffle(items.begin(), items.end(), random);
        std::vector<std::string> taken;
        for (const ListedRow *item : items) {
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

    quillet::bench::prepareHomes(ours, plain, [](const std::string &home) {
        quillet::generator::HomeProfiles()
            .chromium({ 30000, 3000, 100000 })
            .firefox({ 30000, 3000, 100000 })
            .generate(home);
    });

    quillet::bench::useHome(ours);
    auto start = Clock::now();
    const std::vector<ListedRow> listed = listRows();
    const double listing = secondsSince(start);
    const std::vector<ListedRow> chosen = choose(listed);
    std::printf("listed %zu entries in %.2f s; deleting %zu addresses\n", listed.size(), listing, chosen.size());

    // The plain baseline first, on the copy.
    // Seconds by kind of address and by browser, to show where the time goes.
    std::map<std::string, std::pair<double, double>> byGroup;
    const auto groupOf = [](const ListedRow &item) {
        static const char *kinds[] = { "cached URLs", "cookies", "visited" };
        const bool isFirefox = item.file.find("/mozilla/") != std::string::npos;
        return std::string(isFirefox ? "firefox " : "chromium ") + kinds[static_cast<int>(uc::addressKind(item.url))];
    };

    start = Clock::now();
    std::size_t plainDone = 0;
    {
        PlainDeleter deleter;
        for (const ListedRow &item : chosen) {
            const auto one = Clock::now();
            plainDone += deleter.remove(item, ours, plain) ? 1u : 0u;
            byGroup[groupOf(item)].first += secondsSince(one);
        }
    }
    const double plainSeconds = secondsSince(start);

    start = Clock::now();
    std::size_t deleted = 0;
    for (const ListedRow &item : chosen) {
        const auto one = Clock::now();
        deleted += plat::DeleteUrlCacheEntry(item.url.c_str()) ? 1u : 0u;
        byGroup[groupOf(item)].second += secondsSince(one);
    }
    const double oursSeconds = secondsSince(start);
    for (const auto &[group, seconds] : byGroup)
        std::printf("  %-22s plain %.3f s, DeleteUrlCacheEntry %.3f s\n", group.c_str(), seconds.first, seconds.second);

    start = Clock::now();
    const std::size_t left = listRows().size();
    const double reload = secondsSince(start);

    std::printf("plain: %zu of %zu in %.3f s (%.2f ms each)\n", plainDone, chosen.size(), plainSeconds,
        1000 * plainSeconds / double(chosen.size()));
    std::printf("DeleteUrlCacheEntry: %zu of %zu in %.3f s (%.2f ms each); the reload after it %.2f s, %zu entries\n",
        deleted, chosen.size(), oursSeconds, 1000 * oursSeconds / double(chosen.size()), reload, left);
    quillet::bench::printRatio("delete_many", oursSeconds / plainSeconds, 2);
    return deleted == chosen.size() ? 0 : 1;
}
