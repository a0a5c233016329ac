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

#include <urlcache/source/cache_source.h>
#include <urlcache/source/entry_types.h>
#include <win_types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace plat {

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
// The key of the entry the last FindFirstUrlCacheEntryA or
// FindNextUrlCacheEntryA on hEnumHandle delivered: what tells it from other
// entries of the same address in its store (source/entry_key.h; plain ASCII),
// "" when its address alone does. In the same probe-then-fetch pattern: a
// null lpszKey, or *lpcbKey smaller than the key with its NUL, sets
// ERROR_INSUFFICIENT_BUFFER and stores the bytes needed in *lpcbKey.
BOOL GetUrlCacheEntryKeyA(HANDLE hEnumHandle, char *lpszKey, DWORD *lpcbKey);
// Deletes every entry whose address is exactly lpszUrlName, asking only the
// sources that hold addresses of its kind (a cookie, a visited address, or a
// cached URL). Fails with ERROR_FILE_NOT_FOUND when none exists and
// ERROR_SHARING_VIOLATION when a browser that holds it, or may hold it, is
// running: a running browser's databases are not opened even to look.
BOOL DeleteUrlCacheEntry(const char *lpszUrlName);

// Deletes exactly the entry one listed record stands for: the entry at
// lpszUrlName in the one store whose entries carry lpszLocalFileName as their
// local file, with the key lpszKey (GetUrlCacheEntryKeyA), all three texts as
// the walk gave them. The same address in every other store, and under
// another key in the same store, stays. A null or empty key names every
// entry of that address in that store. Answers what became of the entry, and
// sets the last error as DeleteUrlCacheEntry does (ERROR_ACCESS_DENIED for a
// failure that changed nothing and for a partial deletion alike).
quillet::urlcache::DeleteOutcome DeleteListedUrlCacheEntry(
    const char *lpszUrlName, const char *lpszLocalFileName, const char *lpszKey = nullptr);

// One listed record for DeleteListedUrlCacheEntries, its texts as the walk gave them.
struct LISTED_URL_CACHE_ENTRY {
    const char *lpszUrlName;
    const char *lpszLocalFileName;
    const char *lpszKey; // null or empty: every entry of the address in its store
};

// Told between two transactions of DeleteListedUrlCacheEntries, on the
// calling thread: how many of the records have their answer, of how many;
// false stops the deletion before its next transaction.
using ListedDeletionProgress = std::function<bool(std::size_t answered, std::size_t total)>;

// Deletes the entries of many listed records, each exactly as
// DeleteListedUrlCacheEntry deletes one, with the same answers: the records
// of one store are deleted together, many in one transaction of a database.
// Answers per record, in order; a record the deletion did not reach because
// `progress` stopped it has no answer, and its entry is as it was.
std::vector<std::optional<quillet::urlcache::DeleteOutcome>> DeleteListedUrlCacheEntries(
    std::span<const LISTED_URL_CACHE_ENTRY> entries, const ListedDeletionProgress &progress = {});

} // namespace plat
