/*
 * Reads CLOCK_REALTIME and folds its seconds and nanoseconds into one count.
 */
#include "clock.h"

#include <ctime>

namespace quillet::urlcache {

std::int64_t wallClockNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace quillet::urlcache
