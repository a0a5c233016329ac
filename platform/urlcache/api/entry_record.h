#pragma once
// Lays an entry out as an INTERNET_CACHE_ENTRY_INFOA record with its texts
// after the fixed part, in the system 8-bit code page.

#include "url_cache_api.h"
#include <urlcache/source/cache_entry.h>

#include <string>

namespace quillet::urlcache {

class EntryRecord {
public:
    // Takes the entry's texts over; converts them when the code page is not UTF-8.
    explicit EntryRecord(CacheEntry &&entry);
    // Bytes the whole record needs.
    plat::DWORD size() const { return m_size; }
    // Writes the record into `block`, which holds at least size() bytes.
    void fill(plat::INTERNET_CACHE_ENTRY_INFOA *block) const;
    // Gives the entry back, so the next entry can be read into its text buffers.
    CacheEntry takeEntry() { return std::move(m_entry); }

private:
    CacheEntry m_entry; // its texts in the 8-bit code page
    std::string m_extension;
    plat::DWORD m_size = 0;
};

} // namespace quillet::urlcache
