/*
 * Converts an entry's texts to the system code page, then lays them out in one block behind the
 * fixed record, each with its NUL. The constructor works out the size and fill() writes that many
 * bytes, so a text added to one must be added to the other.
 */
#include "entry_record.h"

#include <ansi/ansi_code_page.h>

#include <cstring>

namespace quillet::urlcache {

namespace {

// The extension of the local file's name, without its dot.
std::string extensionOf(const std::string &path)
{
    // From the end back to the file name's start only: one short look per entry.
    for (std::size_t i = path.size(); i-- > 0;) {
        // A dot in a folder name does not count: "/a.b/c" gives an empty extension.
        if (path[i] == '/')
            return {};
        if (path[i] == '.')
            return path.substr(i + 1);
    }
    return {};
}

char *placeText(char *&cursor, const std::string &text)
{
    char *start = cursor;
    std::memcpy(cursor, text.c_str(), text.size() + 1);
    cursor += text.size() + 1;
    return start;
}

} // namespace

EntryRecord::EntryRecord(CacheEntry &&entry)
    : m_entry(std::move(entry))
{
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    if (!codePage.isUtf8()) {
        m_entry.url = codePage.fromUtf8(m_entry.url);
        m_entry.localFileName = codePage.fromUtf8(m_entry.localFileName);
    }
    // Taken after the conversion, so the extension and the sizes below count code page bytes.
    m_extension = extensionOf(m_entry.localFileName);
    m_size = static_cast<plat::DWORD>(sizeof(plat::INTERNET_CACHE_ENTRY_INFOA) + m_entry.url.size() + 1
        + m_entry.localFileName.size() + 1 + m_extension.size() + 1);
}

void EntryRecord::fill(plat::INTERNET_CACHE_ENTRY_INFOA *block) const
{
    plat::INTERNET_CACHE_ENTRY_INFOA record {};
    record.dwStructSize = sizeof(plat::INTERNET_CACHE_ENTRY_INFOA);
    record.CacheEntryType = m_entry.type;
    // A size of 0x100000005 is split into low 5 and high 1.
    record.dwSizeLow = static_cast<plat::DWORD>(m_entry.size & 0xFFFFFFFFu);
    record.dwSizeHigh = static_cast<plat::DWORD>(m_entry.size >> 32);
    record.LastModifiedTime = plat::makeFileTime(m_entry.lastModified);
    record.ExpireTime = plat::makeFileTime(m_entry.expires);
    record.LastAccessTime = plat::makeFileTime(m_entry.lastAccess);
    record.LastSyncTime = plat::makeFileTime(m_entry.lastSync);

    char *cursor = reinterpret_cast<char *>(block) + sizeof(plat::INTERNET_CACHE_ENTRY_INFOA);
    // These pointers lead into this very block; a byte copy of it elsewhere would still point
    // here.
    record.lpszSourceUrlName = placeText(cursor, m_entry.url);
    record.lpszLocalFileName = placeText(cursor, m_entry.localFileName);
    record.lpszFileExtension = placeText(cursor, m_extension);
    std::memcpy(block, &record, sizeof record);
}

} // namespace quillet::urlcache
