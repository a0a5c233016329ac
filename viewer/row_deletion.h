#pragma once
// Deleting the entries of listed rows, each in its own store, and keeping
// count of what became of them. A row stands for one entry: its address in
// the store its local file belongs to, with its key there. The same address in
// a store whose row was not chosen, or under another key, stays.

#include "deletion_tally.h"

#include <quillet/com/dispatch.h>

#include <QString>

namespace quillet::viewer {

// Asks `control` to delete the entry of one listed row, and counts its answer.
// `key` tells the entry from others of its address in its store.
void deleteListedRow(com::IDispatch &control, const QString &address, const QString &localPath, const QString &key,
    DeletionTally &tally);

} // namespace quillet::viewer
