#pragma once
// The program's start-up routine.

#include <memory>

namespace quillet::viewer {

class frmMain;

// Loads and shows the main window, fills it with the busy pointer and
// "Loading cache..." showing, and hands it back to run on its events. Null
// when the cache control cannot be created (the program is not installed whole).
std::unique_ptr<frmMain> Main();

} // namespace quillet::viewer
