// Listing 1,000,000 in-memory entries through the control, created by its
// component identifier and called by dispatch identifier with a host that
// counts events, against a baseline that reads the same records and builds
// the same seven texts directly.

#include "bench_clock.h"
#include "synthetic_entries.h"

#include "copy_ansi_string.h"
#include "format_file_time.h"
#include "size_text.h"
#include "type_mask.h"
#include <quillet/nimbrel.h>

#include <quillet/com/event_sink.h>
#include <quillet/com/memory_property_bag.h>
#include <urlcache/source/memory_source.h>
#include <urlcache/store/url_cache_store.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillet;

int main(int argc, char **argv)
{
    // The first argument sets the number of entries, read as decimal; text that does not start
    // with a number gives 0.
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    auto source = std::make_shared<urlcache::MemorySource>(bench::makeSyntheticEntries(count));
    // The store wraps the same source object that the baseline reads below, so both sides go over
    // identical records.
    urlcache::installUrlCacheStore(std::make_shared<urlcache::FixedStore>(urlcache::SourceList { source }));

    // The program's design: all seven types.
    com::MemoryPropertyBag design;
    for (const char16_t *key : { u"editedentry", u"offlineentry", u"onlineentry", u"stickyentry", u"sparseentry",
             u"cookies", u"visitedhistory" })
        design.Write(key, com::Variant::fromBool(com::VARIANT_TRUE));

    auto control = com::createObject<com::IDispatch>(nimbrel::kProgId);
    if (!control) {
        std::fprintf(stderr, "the control library could not be loaded\n");
        return 1;
    }
    auto site = control.as<com::IControl>();
    // The design is read before any listing, so the timed calls already run with all seven types
    // switched on.
    site->ReadProperties(&design);
    std::int64_t events = 0;
    // The handler ignores its arguments and only counts, which keeps the host's share of the
    // measured time small.
    auto sink = com::makeEventSink([&](com::DispId, std::span<com::Variant>) { ++events; });
    site->SetEventSink(sink.get());

    std::int32_t listed = 0;
    const auto controlRun = [&] {
        // Reset on each run, so that after the last one the counter holds a single listing's
        // events and can be compared with the returned count.
        events = 0;
        com::Variant result;
        control->Invoke(nimbrel::DISPID_GetCacheURLList, com::InvokeKind::Method, {}, &result);
        listed = result.int32Value();
    };

    // -1 is VARIANT_TRUE as a number, so this mask asks for the same seven types as the design
    // above.
    const std::uint32_t mask = nimbrel::GetTypeMask({ -1, -1, -1, -1, -1, -1, -1 });
    std::int64_t baselineRows = 0;
    const auto baselineRun = [&] {
        baselineRows = 0;
        // A new cursor for each run, since the loop reads the previous one to its end.
        auto cursor = source->openCursor();
        urlcache::CacheEntry e;
        while (cursor->next(e)) {
            if ((e.type & mask) == 0)
                continue;
            // All seven texts are built for each row, even though only the first is looked at. The
            // cast to DWORD keeps the low 32 bits of the size: 4294967297 would become 1.
            std::u16string texts[7] = {
                nimbrel::CopyAnsiString(e.localFileName.c_str()),
                nimbrel::CopyAnsiString(e.url.c_str()),
                nimbrel::SizeText(static_cast<plat::DWORD>(e.size)),
                nimbrel::FormatFileTime(plat::makeFileTime(e.expires)),
                nimbrel::FormatFileTime(plat::makeFileTime(e.lastModified)),
                nimbrel::FormatFileTime(plat::makeFileTime(e.lastAccess)),
                nimbrel::FormatFileTime(plat::makeFileTime(e.lastSync)),
            };
            // A row counts only if its local file name is not empty, so the check below needs a
            // file name on each listed entry.
            baselineRows += texts[0].empty() ? 0 : 1;
        }
    };
    const auto [controlSeconds, baselineSeconds] = bench::fastestInTurns(4, controlRun, baselineRun);

    // The times are comparable only if both sides handled the same rows, so a mismatch ends the
    // run before a ratio is printed.
    if (listed != events || listed != baselineRows) {
        std::fprintf(stderr, "row counts differ: control %d, events %lld, baseline %lld\n", listed,
            static_cast<long long>(events), static_cast<long long>(baselineRows));
        return 1;
    }
    // The time per entry is spread over all entries, not just the listed ones: 0.5 s for 1,000,000
    // entries prints as 500 ns.
    std::printf("control listing: %zu entries, %d listed, %.3f s (%.0f ns per entry)\n", count, listed, controlSeconds,
        controlSeconds * 1e9 / static_cast<double>(count));
    std::printf(
        "baseline: %.3f s (%.0f ns per entry)\n", baselineSeconds, baselineSeconds * 1e9 / static_cast<double>(count));
    // The ratio does not affect the exit status; 0 here means only that the counts agreed.
    bench::printRatio("control_listing", controlSeconds / baselineSeconds, 1.5);
    return 0;
}
