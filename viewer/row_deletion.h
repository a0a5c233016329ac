#pragma once
// Deleting the entries of listed rows, each in its own store, as one action of
// the control. A row stands for one entry: its address in the store its local
// file belongs to, with its key there. The same address in a store whose row
// was not chosen, or under another key, stays.

#include <quillet/com/dispatch.h>

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace quillet::viewer {

// One listed row to delete, with the texts the control listed it by.
struct ListedRow {
    QString address;
    QString localPath;
    QString key; // tells the entry from others of its address in its store
};

// Asks `control` to delete the entries of `rows` in one DeleteListedEntries
// call, and answers per row, in order, with the control's DeleteResult. Runs
// on the calling thread for as long as the deletion takes; the control raises
// DeletionProgress on that thread meanwhile. A control that cannot take the
// call has changed nothing: every row then answers DeleteFailed, and so does a
// row the control gave no answer for.
std::vector<std::int32_t> deleteListedRows(com::IDispatch &control, std::span<const ListedRow> rows);

// Asks `control` to stop the running DeleteListedEntries before its next
// transaction. Safe from any thread while another one deletes.
void cancelDeletion(com::IDispatch &control);

} // namespace quillet::viewer
