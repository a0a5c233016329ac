#include "stop_signals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace quillet::cli {

namespace {

volatile std::sig_atomic_t g_caught = 0;

void noteSignal(int signal)
{
    g_caught = signal;
}

} // namespace

void catchStopSignals()
{
    struct sigaction action { };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes under way go on to their end; the next signal is not caught.
    action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
}

int caughtStopSignal()
{
    return g_caught;
}

void endBySignal(int signal)
{
    std::fflush(nullptr);
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // only if the signal did not end the program
}

} // namespace quillet::cli
