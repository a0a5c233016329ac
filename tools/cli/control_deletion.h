#pragma once
// Deletes the entries of many listed rows through the control's
// DeleteListedEntries, in one call, while its DeletionProgress events tell
// how far it is. At each of them the caller may stop it: the control then
// ends before its next transaction, and the rows it did not reach stay as
// they were.

#include <quillet/com/dispatch.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quillet::cli {

// A row's three texts as the control reported them (ItemFound's address and
// local file, ListedEntryKey), handed back as they are.
struct ListedRowTexts {
    QString address;
    QString localFile;
    QString key;
};

struct DeletionWatch {
    // Told at each DeletionProgress: how many rows have their answer, of how many.
    std::function<void(int answered, int total)> progress;
    // Asked before the deletion begins and at each DeletionProgress; true
    // stops the deletion before its next transaction.
    std::function<bool()> stopRequested;
};

// One nimbrel::DeleteResult per row, in order: DeleteNotReached for the rows
// a stop came before, DeleteFailed for every row when the control did not
// take the call.
std::vector<std::int32_t> deleteListedRows(const com::ComPtr<com::IDispatch> &control,
    std::span<const ListedRowTexts *const> rows, const DeletionWatch &watch);

} // namespace quillet::cli
