/*
 * Turns the control's ItemFound events into rows for a handler. The caller creates the control,
 * sets its type properties and then lists; the listing call raises the events, and each accepted
 * one is cut to a row, filtered, paired with its store entry if a store is given, and handed on.
 * Rows are made of views into the event's arguments, so a handler that keeps a text must copy it,
 * as DeletionPlan::add does.
 */
#include "control_listing.h"

#include <quillet/com/event_sink.h>
#include <quillet/nimbrel.h>
#include <wildcard/find_pattern.h>

#include "cli_options.h"

namespace quillet::cli {

QString RowFilter::compile(const QString &text, bool matchWholeString, bool caseSensitive)
{
    // The matcher is told about case again at each match, so the choice is kept here beside the
    // compiled pattern.
    m_upperCase = !caseSensitive;
    return m_matcher.compile(plat::buildFindPattern(text, matchWholeString, caseSensitive));
}

bool RowFilter::matches(const rows::CacheRowTexts &texts)
{
    return m_matcher.matches(texts[rows::InternetAddress], m_upperCase)
        || m_matcher.matches(texts[rows::Name], m_upperCase);
}

com::ComPtr<com::IDispatch> createControl(QString *error)
{
    com::HResult hr = com::S_OK;
    auto control = com::createObject<com::IDispatch>(nimbrel::kProgId, &hr);
    if (!control && error != nullptr) {
        *error = hr == com::REGDB_E_CLASSNOTREG
            ? QStringLiteral("the control %1 is not registered (register it with: quillet-cache register "
                             "/path/to/libquillet-nimbrel.so)")
                  .arg(QLatin1String(nimbrel::kProgId))
            : QStringLiteral("the control %1 could not be created (error 0x%2)")
                  .arg(QLatin1String(nimbrel::kProgId))
                  .arg(static_cast<unsigned>(hr), 8, 16, QLatin1Char('0'));
    }
    return control;
}

bool setTypeProperties(com::IDispatch &control, const std::array<bool, 7> &types)
{
    // The two arrays are paired by index, so their orders must agree. A failure returns at once
    // and leaves the properties already set as they are.
    for (std::size_t i = 0; i < kTypePropertyNames.size(); ++i) {
        const QString name = QLatin1String(kTypePropertyNames[i]);
        com::DispId id = 0;
        if (com::failed(control.GetIDsOfNames(name.toStdU16String(), &id)))
            return false;
        com::Variant value = com::Variant::fromBool(types[i] ? com::VARIANT_TRUE : com::VARIANT_FALSE);
        if (com::failed(control.Invoke(id, com::InvokeKind::PropertyPut, std::span(&value, 1), nullptr)))
            return false;
    }
    return true;
}

std::int32_t listRows(const com::ComPtr<com::IDispatch> &control, const ListingSettings &settings,
    const std::function<void(const ListedRow &)> &handler)
{
    constexpr int kProgressEvery = 4096;
    int seen = 0;
    auto sink = com::makeEventSink([&](com::DispId id, std::span<com::Variant> args) {
        if (id != nimbrel::DISPID_ItemFound || args.size() != nimbrel::ItemFoundArgumentCount)
            return;
        const auto text = [&](int argument) { return QStringView(args[static_cast<std::size_t>(argument)].text()); };
        const QStringView path = text(nimbrel::ArgName);
        com::Variant key;
        // A key that cannot be read becomes an empty text, and the row is still listed.
        if (com::failed(control->Invoke(nimbrel::DISPID_ListedEntryKey, com::InvokeKind::PropertyGet, {}, &key)))
            key = com::Variant::fromString({});
        ListedRow row { { rows::fileNamePart(path), text(nimbrel::ArgInetAddress), text(nimbrel::ArgSize),
                            text(nimbrel::ArgExpires), text(nimbrel::ArgLastModified), text(nimbrel::ArgLastAccessed),
                            text(nimbrel::ArgLastChecked) },
            path, QStringView(key.text()), nullptr };
        // Counted before the filter, so progress tells rows seen, not rows kept: the first call
        // comes at 4096 even if none matched.
        if (++seen % kProgressEvery == 0 && settings.progress)
            settings.progress(seen);
        if (settings.filter != nullptr && !settings.filter->matches(row.texts))
            return;
        // The entry is taken after the filter, so a row filtered out takes none. It goes back to
        // the store once the handler returns, which ends the life of row.entry.
        std::unique_ptr<ObservedEntry> entry;
        if (settings.store != nullptr) {
            entry = settings.store->takeEntry(args[nimbrel::ArgInetAddress].text(), args[nimbrel::ArgName].text());
            row.entry = entry.get();
        }
        handler(row);
        if (settings.store != nullptr)
            settings.store->recycle(std::move(entry));
    });
    auto site = control.as<com::IControl>();
    if (site)
        site->SetEventSink(sink.get());
    com::Variant count;
    control->Invoke(nimbrel::DISPID_GetCacheURLList, com::InvokeKind::Method, {}, &count);
    // The sink holds references to this call's locals and must not stay attached past it.
    if (site)
        site->SetEventSink(nullptr);
    return count.int32Value();
}

} // namespace quillet::cli
