#pragma once
// The URL cache API: enumerate the per-user URL cache in the probe-then-fetch
// pattern and delete entries by address. Texts are in the system 8-bit code page.
//
// A call with a null block (or one that is too small) is a probe: it returns no
// handle (or FALSE), sets the last error to ERROR_INSUFFICIENT_BUFFER and stores
// the needed byte count in *size. The caller then allocates that many bytes,
// writes the block size into the first 32-bit word and calls again to fetch.
// When no entry is left, FindNextUrlCacheEntryA leaves *size untouched and sets
// ERROR_NO_MORE_ITEMS.

#include "../win_types.h"

#include <cstddef>

namespace plat {

inline constexpr DWORD NORMAL_CACHE_ENTRY = 0x00000001;
inline constexpr DWORD STICKY_CACHE_ENTRY = 0x00000004;
inline constexpr DWORD EDITED_CACHE_ENTRY = 0x00000008;
inline constexpr DWORD TRACK_OFFLINE_CACHE_ENTRY = 0x00000010;
inline constexpr DWORD TRACK_ONLINE_CACHE_ENTRY = 0x00000020;
inline constexpr DWORD SPARSE_CACHE_ENTRY = 0x00010000;
inline constexpr DWORD COOKIE_CACHE_ENTRY = 0x00100000;
inline constexpr DWORD URLHISTORY_CACHE_ENTRY = 0x00200000;
inline constexpr DWORD URLCACHE_FIND_DEFAULT_FILTER = NORMAL_CACHE_ENTRY | COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY
    | TRACK_OFFLINE_CACHE_ENTRY | TRACK_ONLINE_CACHE_ENTRY | STICKY_CACHE_ENTRY;
static_assert(URLCACHE_FIND_DEFAULT_FILTER == 0x300035);

// The entry record in this machine's native layout; the texts it points at
// follow the fixed part inside the same block.
struct INTERNET_CACHE_ENTRY_INFOA {
    DWORD dwStructSize;
    char *lpszSourceUrlName;
    char *lpszLocalFileName;
    DWORD CacheEntryType;
    DWORD dwUseCount;
    DWORD dwHitRate;
    DWORD dwSizeLow;
    DWORD dwSizeHigh;
    FILETIME LastModifiedTime;
    FILETIME ExpireTime;
    FILETIME LastAccessTime;
    FILETIME LastSyncTime;
    char *lpHeaderInfo;
    DWORD dwHeaderInfoSize;
    char *lpszFileExtension;
    DWORD dwExemptDelta;
};
static_assert(sizeof(void *) != 8 || sizeof(INTERNET_CACHE_ENTRY_INFOA) == 112, "native 64-bit layout");

HANDLE FindFirstUrlCacheEntryA(
    const char *lpszUrlSearchPattern, INTERNET_CACHE_ENTRY_INFOA *lpFirstCacheEntryInfo, DWORD *lpcbCacheEntryInfo);
BOOL FindNextUrlCacheEntryA(
    HANDLE hEnumHandle, INTERNET_CACHE_ENTRY_INFOA *lpNextCacheEntryInfo, DWORD *lpcbCacheEntryInfo);
BOOL FindCloseUrlCache(HANDLE hEnumHandle);
// Deletes every entry whose address is exactly lpszUrlName, asking only the
// sources that hold addresses of its kind (a cookie, a visited address, or a
// cached URL). Fails with ERROR_FILE_NOT_FOUND when none exists and
// ERROR_SHARING_VIOLATION when a browser that holds it, or may hold it, is
// running: a running browser's databases are not opened even to look.
BOOL DeleteUrlCacheEntry(const char *lpszUrlName);

} // namespace plat
