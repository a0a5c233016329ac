/*
 * Reads a folder's modification time through its open descriptor, without resolving a path again.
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
    return nanoseconds(st.st_mtim);
}

} // namespace quillet::urlcache
