/*
 * Gives a folder's modification time and the current time on one scale, nanoseconds since the Unix
 * epoch; a failed fstat gives -1.
 */
#include "address_map.h"

#include <sys/stat.h>

#include <ctime>

namespace quillet::urlcache {

std::int64_t folderMtimeNs(int folderFd)
{
    struct stat st { };
    if (::fstat(folderFd, &st) != 0)
        return -1;
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::int64_t wallClockNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace quillet::urlcache
