#pragma once
// SIGINT, SIGTERM and SIGHUP while content is being saved: the handler only
// notes the signal; the writing sees it between two pieces, removes the
// working file of the entry it was writing and stops, the run says what was
// saved, and the program then ends by the signal, as if it had not been
// caught. A second signal ends the program at once.

namespace quillet::cli {

// Catches the three signals from now on.
void catchStopSignals();

// The signal caught, or 0.
int caughtStopSignal();

// Ends the program by `signal`, with its default action.
[[noreturn]] void endBySignal(int signal);

} // namespace quillet::cli
