// Deleting 10,000 listed rows spread over three engines, each in its own
// store (DeleteListedUrlCacheEntry, as the windows and the command line
// delete a selected row), against deleting the same entries by address alone
// (DeleteUrlCacheEntry, the control's DeleteCacheEntry) measured in the same
// run on an identical copy of the home.
//
// The home holds a Chromium, a Firefox and a GNOME Web profile, each with
// cached content, cookies and visited addresses. The rows chosen have
// addresses no other row holds, so both ways delete the same entries.
//
// Prints the milliseconds per row and "ratio exact_delete <listed / by address> 1.2".
// Usage: exact_delete_bench [folder to generate in (kept afterwards)]

#include "bench_clock.h"
#include "generated_homes.h"

#include <urlcache/api/url_cache_api.h>

#include <QTemporaryDir>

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
using quillet::bench::useHome;
namespace uc = quillet::urlcache;

constexpr std::size_t kRows = 10000;

void generate(const std::string &home)
{
    // A deletion by address reads every GNOME Web record: kept few so the run ends in minutes.
    quillet::generator::HomeProfiles()
        .chromium({ 5000, 1500, 5000 })
        .firefox({ 5000, 1500, 5000 })
        .webkit({ 1000, 1500, 5000 })
        .generate(home);
}

// kRows rows whose addresses no other row holds, in random order.
std::vector<ListedRow> choose(const std::vector<ListedRow> &listed)
{
    std::map<std::string, int> holders;
    for (const ListedRow &item : listed)
        ++holders[item.url];
    std::vector<ListedRow> single;
    for (const ListedRow &item : listed) {
        if (holders[item.url] == 1)
            single.push_back(item);
    }
    std::mt19937 random(20261215);
    std::shuffle(single.begin(), single.end(), random);
    single.resize(std::min(single.size(), kRows));
    return single;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir temporary;
    const std::string root = argc > 1 ? std::string(argv[1]) : temporary.path().toStdString();
    const std::string exact = root + "/exact";
    const std::string byAddress = root + "/by-address";

    quillet::bench::prepareHomes(exact, byAddress, generate);

    // The baseline: the same rows by address alone, on the copy.
    useHome(byAddress);
    const std::vector<ListedRow> chosen = choose(listRows());
    std::printf("deleting %zu rows\n", chosen.size());
    auto start = Clock::now();
    std::size_t deletedByAddress = 0;
    for (const ListedRow &item : chosen)
        deletedByAddress += plat::DeleteUrlCacheEntry(item.url.c_str()) ? 1u : 0u;
    const double addressSeconds = secondsSince(start);

    useHome(exact);
    std::vector<ListedRow> rows = choose(listRows());
    start = Clock::now();
    std::size_t deletedExactly = 0;
    for (const ListedRow &item : rows) {
        deletedExactly
            += plat::DeleteListedUrlCacheEntry(item.url.c_str(), item.file.c_str()) == uc::DeleteOutcome::Deleted ? 1u
                                                                                                                  : 0u;
    }
    const double exactSeconds = secondsSince(start);

    std::printf("by address: %zu of %zu in %.3f s (%.3f ms each)\n", deletedByAddress, chosen.size(), addressSeconds,
        1000 * addressSeconds / double(chosen.size()));
    std::printf("listed rows: %zu of %zu in %.3f s (%.3f ms each)\n", deletedExactly, rows.size(), exactSeconds,
        1000 * exactSeconds / double(rows.size()));
    quillet::bench::printRatio("exact_delete", exactSeconds / addressSeconds, 1.2);
    return deletedExactly == rows.size() && deletedByAddress == chosen.size() ? 0 : 1;
}
