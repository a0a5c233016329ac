#pragma once
// SIGINT, SIGTERM and SIGHUP while content is being saved or entries are
// being deleted: the handler only notes the signal. The writing sees it
// between two pieces, removes the working file of the entry it was writing
// and stops; the deletion sees it between two transactions and stops there.
// The run says what was saved or deleted, and the program then ends by the
// signal, as if it had not been caught. A second signal ends the program at
// once.

namespace quillet::cli {

// Catches the three signals from now on.
void catchStopSignals();

// The signal caught, or 0.
int caughtStopSignal();

// Ends the program by `signal`, with its default action.
[[noreturn]] void endBySignal(int signal);

} // namespace quillet::cli
