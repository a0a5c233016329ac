/*
 * Collects the entries of the URL cache by asking for each record twice: a probe without a buffer,
 * which has to fail with ERROR_INSUFFICIENT_BUFFER and report the size, then the fetch into a
 * block of that size. Each record is copied into a ListedEntry with strings and 64-bit numbers of
 * its own before the block is reused for the next. A failure after the first record ends the walk
 * and keeps what was gathered.
 */
#include "api_walk.h"

#include "last_error.h"

namespace quillet::testing {

namespace {

std::uint64_t value(const plat::FILETIME &time)
{
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

ListedEntry fromRecord(const plat::INTERNET_CACHE_ENTRY_INFOA &record)
{
    ListedEntry entry;
    entry.url = record.lpszSourceUrlName;
    entry.localFile = record.lpszLocalFileName;
    entry.type = record.CacheEntryType;
    entry.size = (std::uint64_t(record.dwSizeHigh) << 32) | record.dwSizeLow;
    entry.expires = value(record.ExpireTime);
    entry.lastModified = value(record.LastModifiedTime);
    entry.lastAccess = value(record.LastAccessTime);
    entry.lastSync = value(record.LastSyncTime);
    return entry;
}

} // namespace

std::vector<ListedEntry> listThroughApi()
{
    std::vector<ListedEntry> entries;
    std::vector<std::uint64_t> block; // 8-byte aligned storage for the record
    plat::DWORD size = 0;
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    if (handle != nullptr || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
        return entries;
    // Dividing and adding one leaves room for at least size bytes: 100 bytes become 13 words, or
    // 104 bytes.
    block.assign(size / 8 + 1, 0);
    auto *record = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
    record->dwStructSize = size;
    handle = plat::FindFirstUrlCacheEntryA(nullptr, record, &size);
    if (handle == nullptr)
        return entries;
    entries.push_back(fromRecord(*record));
    for (;;) {
        // The last fetch used this variable too, so it is reset to make the next call a probe
        // again.
        size = 0;
        if (plat::FindNextUrlCacheEntryA(handle, nullptr, &size) || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
            break;
        block.assign(size / 8 + 1, 0);
        record = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
        record->dwStructSize = size;
        if (!plat::FindNextUrlCacheEntryA(handle, record, &size))
            break;
        entries.push_back(fromRecord(*record));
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

} // namespace quillet::testing
