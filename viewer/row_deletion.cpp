/*
 * Flattens the rows into the arguments of a single control call and turns the text it returns back
 * into one number per row.
 */
#include "row_deletion.h"

#include <quillet/nimbrel.h>

namespace quillet::viewer {

std::vector<std::int32_t> deleteListedRows(com::IDispatch &control, std::span<const ListedRow> rows)
{
    // Row i takes arguments 3i to 3i + 2 as address, path and key, so two rows make six. The order
    // within a row is part of the call.
    std::vector<com::Variant> args;
    args.reserve(rows.size() * 3);
    for (const ListedRow &row : rows) {
        args.push_back(com::Variant::fromString(row.address.toStdU16String()));
        args.push_back(com::Variant::fromString(row.localPath.toStdU16String()));
        args.push_back(com::Variant::fromString(row.key.toStdU16String()));
    }
    // Starting from DeleteFailed covers a refused call and a short answer alike: whatever is not
    // overwritten below stays failed.
    std::vector<std::int32_t> answers(rows.size(), nimbrel::DeleteFailed);
    com::Variant result;
    if (com::failed(control.Invoke(nimbrel::DISPID_DeleteListedEntries, com::InvokeKind::Method, args, &result)))
        return answers;
    // One character a row, '0' plus its answer.
    const std::u16string &text = result.text();
    // '0' becomes 0 and '2' becomes 2. Characters beyond the number of rows are ignored.
    for (std::size_t i = 0; i < answers.size() && i < text.size(); ++i)
        answers[i] = static_cast<std::int32_t>(text[i]) - u'0';
    return answers;
}

// The call's outcome is dropped, so the caller does not learn from here whether a deletion was
// stopped.
void cancelDeletion(com::IDispatch &control)
{
    control.Invoke(nimbrel::DISPID_CancelDeletion, com::InvokeKind::Method, {}, nullptr);
}

} // namespace quillet::viewer
