#pragma once
// A delete command's deletion runs on a thread of its own, so the window
// lives meanwhile, and the command waits for it in an event loop of its own:
// the windows repaint and timers run, but none of the window's commands can
// be given. Until a progress window comes up, user input waits in the queue;
// after about half a second the progress window, modal to the window, shows
// the rows answered of the rows in all and takes the input, with Cancel, which
// stops the deletion before its next transaction.

#include "deletion_progress.h"
#include "row_deletion.h"

#include <quillet/com/dispatch.h>

#include <cstdint>
#include <vector>

class QWidget;

namespace quillet::viewer {

// Deletes the entries of `rows` with one DeleteListedEntries call of
// `control` on another thread and returns, once it has ended, the control's
// answer per row, in order (row_deletion.h). `control` is that thread's alone
// while it runs; from here only CancelDeletion reaches it. `progress` is what
// the control's event sink writes DeletionProgress to; none: the progress
// window shows the rows in all only. The progress window is modal to
// `window`. Should the application quit meanwhile, the deletion is cancelled
// and waited for.
std::vector<std::int32_t> runDeletion(
    com::IDispatch &control, DeletionProgress *progress, std::vector<ListedRow> rows, QWidget *window);

} // namespace quillet::viewer
