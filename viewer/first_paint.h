#pragma once
// Showing a top-level window so that it is on the screen, drawn, before a
// long piece of work that keeps the program from drawing.
//
// The window system shows a new window some time after show(): on X11 only
// once the server has mapped it, which takes a round trip or several. Until
// then whatever the window draws goes nowhere, and a single turn of the event
// loop right after show() often comes too early, leaving the user an empty
// (black) frame for as long as the work runs.

#include <chrono>

class QWidget;

namespace quillet::viewer {

// Shows `window`, waits until the window system exposes it (at most
// `mostWait`; user input waits meanwhile) and draws it whole at once.
void showAndDraw(QWidget &window, std::chrono::milliseconds mostWait = std::chrono::milliseconds(2000));

} // namespace quillet::viewer
