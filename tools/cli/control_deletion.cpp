/*
 * Flattens the rows into one argument list, makes a single call on the control and turns its
 * answer text back into numbers. During the call, events reach a sink that passes progress on and
 * may send a cancel back to the same control. The sink refers to locals of this call, so it is
 * detached before they go away.
 */
#include "control_deletion.h"

#include <quillet/com/event_sink.h>
#include <quillet/nimbrel.h>

namespace quillet::cli {

namespace {

// The answer the control gives for one row, as one character '0' + DeleteResult.
std::int32_t resultOf(char16_t answer)
{
    // A character outside the known range counts as a failure: '0' gives 0, a letter gives
    // DeleteFailed.
    return answer >= u'0' && answer <= u'0' + nimbrel::DeleteNotReached ? answer - u'0' : nimbrel::DeleteFailed;
}

} // namespace

std::vector<std::int32_t> deleteListedRows(
    const com::ComPtr<com::IDispatch> &control, std::span<const ListedRowTexts *const> rows, const DeletionWatch &watch)
{
    std::vector<std::int32_t> results(rows.size(), nimbrel::DeleteNotReached);
    const auto stopRequested = [&] { return watch.stopRequested && watch.stopRequested(); };
    if (rows.empty() || stopRequested())
        return results;

    std::vector<com::Variant> args;
    args.reserve(rows.size() * 3);
    for (const ListedRowTexts *row : rows) {
        args.push_back(com::Variant::fromString(row->address.toStdU16String()));
        args.push_back(com::Variant::fromString(row->localFile.toStdU16String()));
        args.push_back(com::Variant::fromString(row->key.toStdU16String()));
    }
    bool cancelled = false;
    auto sink = com::makeEventSink([&](com::DispId id, std::span<com::Variant> event) {
        if (id != nimbrel::DISPID_DeletionProgress || event.size() != 2)
            return;
        if (watch.progress)
            watch.progress(event[0].int32Value(), event[1].int32Value());
        // The flag keeps later events from sending a second cancel.
        if (!cancelled && stopRequested()) {
            cancelled = true;
            control->Invoke(nimbrel::DISPID_CancelDeletion, com::InvokeKind::Method, {}, nullptr);
        }
    });
    auto site = control.as<com::IControl>();
    if (site)
        site->SetEventSink(sink.get());
    com::Variant answer;
    const com::HResult hr
        = control->Invoke(nimbrel::DISPID_DeleteListedEntries, com::InvokeKind::Method, args, &answer);
    if (site)
        site->SetEventSink(nullptr);

    const std::u16string &text = answer.text();
    // Answers belong to rows by position, so a text of another length fails them all: two
    // characters for three rows give three failures.
    if (com::failed(hr) || text.size() != rows.size()) {
        results.assign(rows.size(), nimbrel::DeleteFailed);
        return results;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        results[i] = resultOf(text[i]);
    return results;
}

} // namespace quillet::cli
