// FindFiles: opens the Find window over lvwCache, modal over the main window,
// and reloads the list when the window reports deletions. Until the Find
// window is part of the program the command opens nothing.

#include "frmMain.h"

namespace quillet::viewer {

void frmMain::FindFiles() {}

} // namespace quillet::viewer
