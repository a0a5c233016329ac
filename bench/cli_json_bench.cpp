// The command line's JSON lines for 1,000,000 entries against its aligned
// text output of the same listing, both through the control created by its
// component identifier, written to /dev/null. JSON carries the entry's own
// values besides the seven texts, paired with each event from the store the
// command line installs. Target: within 1.3x of the text output.

#include "bench_clock.h"
#include "synthetic_entries.h"

#include "control_listing.h"
#include "observed_store.h"
#include "output_sink.h"
#include "row_writers.h"

#include <ansi/ansi_code_page.h>
#include <urlcache/source/memory_source.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillet;

int main(int argc, char **argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    auto source
        = std::make_shared<urlcache::MemorySource>(bench::makeSyntheticEntries(count), "chromium Default cache");
    auto store = std::make_shared<cli::ObservedStore>(urlcache::SourceList { source });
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

    const auto [text, json] = bench::fastestInTurns(
        3, [&] { run(cli::OutputFormat::Text); }, [&] { run(cli::OutputFormat::Json); });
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
