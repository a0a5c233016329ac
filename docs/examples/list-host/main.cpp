// list-host: the smallest host of the Nimbrel control. It creates the control
// by its component identifier, lists the store's default set (every type
// property False) and prints each entry's internet address, then the count.

#include <quillet/com/event_sink.h>
#include <quillet/nimbrel.h>

#include <QString>

#include <cstdio>

using namespace quillet;

int main()
{
    com::HResult hr = com::S_OK;
    auto control = com::createObject<com::IDispatch>(nimbrel::kProgId, &hr);
    if (!control) {
        std::fprintf(stderr, "list-host: the control %s could not be created (error 0x%08x)\n", nimbrel::kProgId,
            static_cast<unsigned>(hr));
        return 1;
    }

    // ItemFound carries seven texts; this host prints the address, with any
    // control character shown as '?' so an address cannot forge a line.
    auto sink = com::makeEventSink([](com::DispId id, std::span<com::Variant> args) {
        if (id != nimbrel::DISPID_ItemFound || args.size() != nimbrel::ItemFoundArgumentCount)
            return;
        const std::u16string &address = args[nimbrel::ArgInetAddress].text();
        QString line = QString::fromUtf16(address.data(), static_cast<qsizetype>(address.size()));
        for (QChar &c : line) {
            if (c.category() == QChar::Other_Control)
                c = u'?';
        }
        std::printf("%s\n", line.toUtf8().constData());
    });
    control.as<com::IControl>()->SetEventSink(sink.get());

    com::Variant count;
    control->Invoke(nimbrel::DISPID_GetCacheURLList, com::InvokeKind::Method, {}, &count);
    control.as<com::IControl>()->SetEventSink(nullptr);
    std::printf("%d entries\n", count.int32Value());
    return 0;
}
