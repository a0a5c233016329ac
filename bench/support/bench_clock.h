#pragma once
// Timing helpers shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>

#include <time.h>

namespace quillet::bench {

// Seconds of the steady clock since `start`.
inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The steady clock in seconds: a point to take another from.
inline double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's CPU time (user and system) in seconds. Where everything
// measured is in the page cache, this is the work done, undisturbed by other
// load on the machine, which only ever adds waiting to either side.
inline double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs `work` `rounds` times and returns the fastest run in seconds; the
// fastest run is the one least disturbed by the rest of the machine.
template <typename Work> double fastestSeconds(int rounds, Work &&work)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Runs `a` and `b` in turns, `rounds` times each, and returns the fastest run
// of each in seconds. Taking turns spreads any slowdown of the machine over both.
template <typename A, typename B> std::pair<double, double> fastestInTurns(int rounds, A &&a, B &&b)
{
    double bestA = std::numeric_limits<double>::max();
    double bestB = bestA;
    for (int i = 0; i < rounds; ++i) {
        bestA = std::min(bestA, fastestSeconds(1, a));
        bestB = std::min(bestB, fastestSeconds(1, b));
    }
    return { bestA, bestB };
}

// The one line per target that the benchmark runner reads.
inline void printRatio(const char *name, double measured, double target)
{
    std::printf("ratio %s %.3f %.2f\n", name, measured, target);
    std::fflush(stdout);
}

} // namespace quillet::bench
