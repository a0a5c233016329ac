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
#include "listing_baseline.h"
#include <quillet/host/own_home.h>

#include "chromium_writer/profile_generator.h"
#include "firefox_writer/profile_generator.h"
#include "urlcache/api/url_cache_api.h"
#include "urlcache/store/url_cache_store.h"
#include "webkit_writer/profile_generator.h"

#include <QTemporaryDir>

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

constexpr std::size_t kRows = 10000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Listed {
    std::string url;
    std::string file;
};

std::vector<Listed> listAll()
{
    std::vector<Listed> listed;
    quillet::bench::walkUrlCacheApi([&listed](const plat::INTERNET_CACHE_ENTRY_INFOA &record) {
        listed.push_back({ record.lpszSourceUrlName, record.lpszLocalFileName });
    });
    return listed;
}

void useHome(const std::string &home)
{
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    uc::installUrlCacheStore(std::make_shared<uc::HomeStore>(quillet::host::ownHome()));
}

void generate(const std::string &home)
{
    quillet::writer::ProfileOptions chromium;
    chromium.home = home;
    chromium.cacheEntries = 5000;
    chromium.cookies = 1500;
    chromium.historyUrls = 5000;
    quillet::writer::generateChromiumProfile(chromium);
    quillet::firefoxwriter::GeneratedCounts firefox;
    firefox.cacheEntries = 5000;
    firefox.cookies = 1500;
    firefox.places = 5000;
    quillet::firefoxwriter::generateFirefoxProfile(home, firefox);
    quillet::webkitwriter::ProfileOptions webkit;
    webkit.home = home;
    webkit.records = 1000; // a deletion by address reads every record: kept small so the run ends in minutes
    webkit.cookies = 1500;
    webkit.historyUrls = 5000;
    quillet::webkitwriter::generateWebKitProfile(webkit);
}

// kRows rows whose addresses no other row holds, in random order.
std::vector<Listed> choose(const std::vector<Listed> &listed)
{
    std::map<std::string, int> holders;
    for (const Listed &item : listed)
        ++holders[item.url];
    std::vector<Listed> single;
    for (const Listed &item : listed) {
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

    const auto generateStart = Clock::now();
    generate(exact);
    std::filesystem::copy(exact, byAddress, std::filesystem::copy_options::recursive);
    std::printf("generated and copied the home in %.1f s\n", secondsSince(generateStart));
    ::sync();
    ::sleep(2); // the files stand still, as in a home whose browsers are closed

    // The baseline: the same rows by address alone, on the copy.
    useHome(byAddress);
    const std::vector<Listed> chosen = choose(listAll());
    std::printf("deleting %zu rows\n", chosen.size());
    auto start = Clock::now();
    std::size_t deletedByAddress = 0;
    for (const Listed &item : chosen)
        deletedByAddress += plat::DeleteUrlCacheEntry(item.url.c_str()) ? 1u : 0u;
    const double addressSeconds = secondsSince(start);

    useHome(exact);
    std::vector<Listed> rows = choose(listAll());
    start = Clock::now();
    std::size_t deletedExactly = 0;
    for (const Listed &item : rows) {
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
