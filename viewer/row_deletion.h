#pragma once
// Deleting the entries of listed rows, each in its own store, and keeping
// count of what became of them. A row stands for one entry: its address in
// the store its local file belongs to. The same address in a store whose row
// was not chosen stays.

#include "deletion_tally.h"

#include <quillet/com/dispatch.h>

#include <QString>

namespace quillet::viewer {

// Asks `control` to delete the entry of one listed row, and counts its answer.
void deleteListedRow(com::IDispatch &control, const QString &address, const QString &localPath, DeletionTally &tally);

} // namespace quillet::viewer
