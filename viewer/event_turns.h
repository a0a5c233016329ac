#pragma once
// The event-queue turns of a long walk over list rows. A walk offers a turn
// before each row; a turn is given (QCoreApplication::processEvents) when the
// last one is at least the interval ago, the first offer always. A turn costs
// about a microsecond even when nothing is waiting, several times the work
// of testing one row, so giving one per row would make a search several
// times slower; at one turn per interval, a click, a key or a resize is still
// handled within the interval, far below what a user notices.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdint>

namespace quillet::viewer {

class EventTurns {
public:
    explicit EventTurns(std::chrono::nanoseconds interval = std::chrono::milliseconds(10))
        : m_interval(interval.count())
    {
        m_clock.start();
    }

    // Gives one turn when it is due; returns whether it did.
    bool offer()
    {
        // The clock is read on every eighth offer only: rows take well under
        // a microsecond, so this delays a due turn by a few microseconds at most.
        if (m_countdown-- != 0)
            return false;
        m_countdown = kOffersPerLook - 1;
        if (m_clock.nsecsElapsed() < m_due)
            return false;
        QCoreApplication::processEvents();
        m_due = m_clock.nsecsElapsed() + m_interval;
        return true;
    }

    // The next offer gives a turn whatever the time.
    void giveNextOfferAtOnce()
    {
        m_due = 0;
        m_countdown = 0;
    }

private:
    static constexpr int kOffersPerLook = 8;
    QElapsedTimer m_clock;
    std::int64_t m_interval;
    std::int64_t m_due = 0;
    int m_countdown = 0; // the first offer looks at the clock
};

} // namespace quillet::viewer
