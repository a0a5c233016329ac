#pragma once
// Lays an entry out as an INTERNET_CACHE_ENTRY_INFOA record with its texts
// after the fixed part, in the system 8-bit code page.

#include "cache_entry.h"
#include "url_cache_api.h"

#include <string>
#include <string_view>

namespace quillet::urlcache {

class EntryRecord {
public:
    explicit EntryRecord(const CacheEntry &entry);
    // Its views may point into itself: neither copied nor moved.
    EntryRecord(const EntryRecord &) = delete;
    EntryRecord &operator=(const EntryRecord &) = delete;
    // Bytes the whole record needs.
    plat::DWORD size() const { return m_size; }
    // Writes the record into `block`, which holds at least size() bytes.
    void fill(plat::INTERNET_CACHE_ENTRY_INFOA *block) const;

private:
    const CacheEntry &m_entry;
    // The texts in the 8-bit code page. When that code page is UTF-8 they are
    // the entry's own texts, seen rather than copied (a walk builds a record
    // for every probe and every fetch).
    std::string m_url;
    std::string m_localFile;
    std::string_view m_urlText;
    std::string_view m_localFileText;
    std::string_view m_extension;
    plat::DWORD m_size = 0;
};

} // namespace quillet::urlcache
