// The command line's JSON lines for 1,000,000 entries against its aligned
// text output of the same listing, both through the control created by its
// component identifier, written to /dev/null. JSON carries the entry's own
// values besides the seven texts, paired with each event from the store the
// command line installs. Target: within 1.3x of the text output.

#include "bench_clock.h"

#include "control_listing.h"
#include "observed_store.h"
#include "output_sink.h"
#include "row_writers.h"

#include <ansi/ansi_code_page.h>
#include <urlcache/memory_source.h>
#include <urlcache/url_cache_api.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillet;

namespace {

std::vector<urlcache::CacheEntry> makeEntries(std::size_t count)
{
    static constexpr std::uint32_t kTypes[] = {plat::NORMAL_CACHE_ENTRY,
                                               plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY,
                                               plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY,
                                               plat::SPARSE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY};
    std::vector<urlcache::CacheEntry> entries;
    entries.reserve(count);
    const std::uint64_t base = 133000000000000000ULL; // late 2022
    char hash[17];
    for (std::size_t i = 0; i < count; ++i) {
        urlcache::CacheEntry e;
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ULL);
        e.url = "https://cdn" + std::to_string(i % 97) + ".example.test/assets/v2/" + std::to_string(i) + ".js";
        e.localFileName = std::string("/home/user/.cache/chromium/Default/Cache/Cache_Data/") + hash + "_0";
        e.type = kTypes[i % 4];
        e.size = 1000 + (i * 7919) % 500000;
        e.lastModified = base + i * 10000000ULL;
        e.expires = i % 3 == 0 ? 0 : base + 86400ULL * 10000000ULL + i;
        e.lastAccess = base + i * 20000000ULL;
        e.lastSync = base + i * 15000000ULL;
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    auto source = std::make_shared<urlcache::MemorySource>(makeEntries(count), "chromium Default cache");
    auto store = std::make_shared<cli::ObservedStore>(urlcache::SourceList{source});
    urlcache::installUrlCacheStore(store);

    QString problem;
    const com::ComPtr<com::IDispatch> control = cli::createControl(&problem);
    if (!control) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 1;
    }
    cli::setTypeProperties(*control.get(), {}); // the store's default set, as with no --types

    std::FILE *devNull = std::fopen("/dev/null", "wb");
    if (devNull == nullptr)
        return 1;
    std::int64_t written = 0;
    const auto run = [&](cli::OutputFormat format) {
        cli::OutputSink sink(devNull);
        const auto writer = cli::makeRowWriter(format, sink, plat::systemAnsiCodePage());
        cli::ListingSettings settings;
        settings.store = writer->wantsEntries() ? store.get() : nullptr; // as the command line does
        store->keepEntries(settings.store != nullptr);
        written = 0;
        cli::listRows(control, settings, [&](const cli::ListedRow &row) {
            writer->write(row);
            ++written;
        });
        writer->finish();
    };

    const auto [text, json] =
        bench::fastestInTurns(3, [&] { run(cli::OutputFormat::Text); }, [&] { run(cli::OutputFormat::Json); });
    std::fclose(devNull);
    if (written != static_cast<std::int64_t>(count)) {
        std::fprintf(stderr, "listed %lld of %zu entries\n", static_cast<long long>(written), count);
        return 1;
    }
    std::printf("cli_json: %zu entries, text %.3f s, json %.3f s\n", count, text, json);
    std::printf("ratio cli_json %.3f 1.3\n", json / text);
    urlcache::installUrlCacheStore(nullptr);
    return 0;
}
