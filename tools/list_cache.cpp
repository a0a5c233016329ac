// quillet-list: a small host of the Nimbrel control that prints the URL cache
// of this user, one line of seven tab-separated texts per entry, then the count.
// Usage: quillet-list [--types edited,offline,online,sticky,sparse,cookies,history]

#include "quillet/nimbrel.h"

#include <quillet/com/event_sink.h>
#include <quillet/com/memory_property_bag.h>

#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

using namespace quillet;

namespace {

// The control hands out UTF-16 texts, while printf needs bytes.
std::string utf8(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    // Without --types, all seven types are listed, as the program does.
    std::string types = "edited,offline,online,sticky,sparse,cookies,history";
    for (int i = 1; i < argc; ++i) {
        // "--types" as the last argument has no value and falls through to the usage text. If it
        // is repeated, the last list counts.
        if (std::strcmp(argv[i], "--types") == 0 && i + 1 < argc) {
            types = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--types edited,offline,online,sticky,sparse,cookies,history]\n", argv[0]);
            return 2;
        }
    }
    const struct {
        const char *word;
        const char16_t *key;
    } keys[] = {{"edited", u"EditedEntry"}, {"offline", u"OfflineEntry"}, {"online", u"OnlineEntry"},
                {"sticky", u"StickyEntry"}, {"sparse", u"SparseEntry"},   {"cookies", u"Cookies"},
                {"history", u"VisitedHistory"}};
    com::MemoryPropertyBag design;
    for (const auto &k : keys) {
        // Commas around both the list and the word make only whole words match: ",online,sticky,"
        // contains ",sticky," but "stick" would turn nothing on. Unknown words are ignored without
        // an error, and a space after a comma keeps the next word from matching.
        const bool on = ("," + types + ",").find(std::string(",") + k.word + ",") != std::string::npos;
        // Types that are off are written as false too, so the control finds a value for each of
        // the seven.
        design.Write(k.key, com::Variant::fromBool(on ? com::VARIANT_TRUE : com::VARIANT_FALSE));
    }

    com::HResult hr = com::S_OK;
    auto control = com::createObject<com::IDispatch>(nimbrel::kProgId, &hr);
    if (!control) {
        std::fprintf(stderr, "quillet-list: the control %s could not be created (error 0x%08X)\n", nimbrel::kProgId,
                     static_cast<unsigned>(hr));
        return 1;
    }
    auto site = control.as<com::IControl>();
    // The choice of types and the event sink must both be in place before the list is asked for
    // below.
    site->ReadProperties(&design);
    // Called for each event the control raises, which becomes one line; the tab goes before every
    // text but the first. The event's id is not looked at.
    auto sink = com::makeEventSink([](com::DispId, std::span<com::Variant> args) {
        for (std::size_t i = 0; i < args.size(); ++i)
            std::printf("%s%s", i == 0 ? "" : "\t", utf8(args[i].text()).c_str());
        std::printf("\n");
    });
    site->SetEventSink(sink.get());
    com::Variant count;
    // The program runs no event loop, so the entries have to arrive through the sink during this
    // call.
    control->Invoke(nimbrel::DISPID_GetCacheURLList, com::InvokeKind::Method, {}, &count);
    // Goes to stderr, so that stdout holds nothing but the entries and can be piped on.
    std::fprintf(stderr, "%d cached item%s\n", count.int32Value(), count.int32Value() == 1 ? "" : "s");
    return 0;
}
