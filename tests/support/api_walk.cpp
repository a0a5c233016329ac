/*
 * Lists a URL cache through its find-first/find-next calls and copies each record into a
 * ListedEntry. Every fetch is done twice: a probe with no buffer, which has to fail with
 * ERROR_INSUFFICIENT_BUFFER and leave the needed size, then the real call into a block of that
 * size. The key is asked for right after a record arrives, because the handle answers for the
 * entry delivered last. The lookup helpers work on the finished list and make no API calls.
 */
#include "api_walk.h"

#include <last_error.h>

namespace quillet::test_support {

namespace {

std::uint64_t value(const plat::FILETIME &time)
{
    // The cast comes before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and
    // low 2 give 4294967298.
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

ListedEntry fromRecord(const plat::INTERNET_CACHE_ENTRY_INFOA &record)
{
    ListedEntry entry;
    entry.url = record.lpszSourceUrlName != nullptr ? record.lpszSourceUrlName : "";
    entry.localFileName = record.lpszLocalFileName != nullptr ? record.lpszLocalFileName : "";
    entry.fileExtension = record.lpszFileExtension != nullptr ? record.lpszFileExtension : "";
    entry.type = record.CacheEntryType;
    entry.size = (std::uint64_t(record.dwSizeHigh) << 32) | record.dwSizeLow;
    entry.expires = value(record.ExpireTime);
    entry.lastModified = value(record.LastModifiedTime);
    entry.lastAccess = value(record.LastAccessTime);
    entry.lastSync = value(record.LastSyncTime);
    return entry;
}

// Room for a record of `size` bytes, 8-byte aligned as the API's callers align it.
plat::INTERNET_CACHE_ENTRY_INFOA *recordIn(std::vector<std::uint64_t> &block, plat::DWORD size)
{
    // Rounds up to whole 8-byte words: 100 bytes take 13 words, and size 0 still gives one, so the
    // write to dwStructSize has room. A later call may move the block, so earlier record pointers
    // must not be kept.
    block.assign(size / 8 + 1, 0);
    auto *record = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
    record->dwStructSize = size;
    return record;
}

// The key of the entry the walk delivered last, probed and then fetched.
std::string keyOf(plat::HANDLE handle)
{
    plat::DWORD size = 0;
    if (plat::GetUrlCacheEntryKeyA(handle, nullptr, &size) || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
        return "<no probe>";
    std::string key(size, '\0');
    if (!plat::GetUrlCacheEntryKeyA(handle, key.data(), &size) || size == 0)
        return "<no key>";
    // The size counts the closing NUL, so 5 becomes a 4-character key; the zero test above keeps
    // this subtraction from wrapping.
    key.resize(size - 1);
    return key;
}

} // namespace

std::vector<ListedEntry> listUrlCache()
{
    std::vector<ListedEntry> entries;
    std::vector<std::uint64_t> block;
    plat::DWORD size = 0;
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    if (handle != nullptr || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
        return entries;
    plat::INTERNET_CACHE_ENTRY_INFOA *record = recordIn(block, size);
    handle = plat::FindFirstUrlCacheEntryA(nullptr, record, &size);
    if (handle == nullptr)
        return entries;
    entries.push_back(fromRecord(*record));
    entries.back().key = keyOf(handle);
    for (;;) {
        size = 0;
        // The end of the walk and any other error leave here alike, with the entries gathered so
        // far.
        if (plat::FindNextUrlCacheEntryA(handle, nullptr, &size)
            || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
            break;
        record = recordIn(block, size);
        if (!plat::FindNextUrlCacheEntryA(handle, record, &size))
            break;
        entries.push_back(fromRecord(*record));
        entries.back().key = keyOf(handle);
    }
    plat::FindCloseUrlCache(handle);
    return entries;
}

const ListedEntry *findListed(const std::vector<ListedEntry> &entries, const std::string &url)
{
    for (const ListedEntry &entry : entries) {
        if (entry.url == url)
            return &entry;
    }
    return nullptr;
}

std::set<std::string> urlsOf(const std::vector<ListedEntry> &entries, std::uint32_t type)
{
    std::set<std::string> urls;
    for (const ListedEntry &entry : entries) {
        // An exact comparison, not a bit test: an entry with further type bits set is left out.
        if (entry.type == type)
            urls.insert(entry.url);
    }
    return urls;
}

DeleteResult deleteUrlCacheEntry(const std::string &url)
{
    const bool ok = plat::DeleteUrlCacheEntry(url.c_str()) != plat::FALSE;
    return { ok, plat::GetLastError() };
}

} // namespace quillet::test_support
