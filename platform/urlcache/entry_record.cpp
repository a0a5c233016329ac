/*
 * Builds one contiguous block: the fixed structure, then the URL, the local file name and the
 * extension, each ended by a NUL and pointed to from the structure. The constructor settles the
 * texts and the size, and fill() writes that many bytes, so both must count the same texts. The
 * entry is held by reference and must outlive the record.
 */
#include "entry_record.h"

#include "../ansi/ansi_code_page.h"

#include <cstring>

namespace quillet::urlcache {

namespace {

// The extension of the local file's name, without its dot.
std::string_view extensionOf(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "a.b/file" has its dot at 1 and its
    // slash at 3, so the extension is empty.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

char *placeText(char *&cursor, std::string_view text)
{
    char *start = cursor;
    if (!text.empty()) // an empty view may hold no pointer at all
        std::memcpy(cursor, text.data(), text.size());
    cursor[text.size()] = '\0';
    // Stepping over the text and its NUL packs consecutive calls without gaps: "abc" moves the
    // cursor by 4.
    cursor += text.size() + 1;
    return start;
}

} // namespace

EntryRecord::EntryRecord(const CacheEntry &entry) : m_entry(entry)
{
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    if (codePage.isUtf8()) {
        m_urlText = entry.url;
        m_localFileText = entry.localFileName;
    } else {
        m_url = codePage.fromUtf8(entry.url);
        m_localFile = codePage.fromUtf8(entry.localFileName);
        m_urlText = m_url;
        m_localFileText = m_localFile;
    }
    m_extension = extensionOf(m_localFileText);
    // Each + 1 is the NUL that placeText() writes; a text added to fill() must be counted here
    // too, or fill() runs past the block.
    m_size = static_cast<plat::DWORD>(sizeof(plat::INTERNET_CACHE_ENTRY_INFOA) + m_urlText.size() + 1
                                      + m_localFileText.size() + 1 + m_extension.size() + 1);
}

void EntryRecord::fill(plat::INTERNET_CACHE_ENTRY_INFOA *block) const
{
    plat::INTERNET_CACHE_ENTRY_INFOA record{};
    record.dwStructSize = sizeof(plat::INTERNET_CACHE_ENTRY_INFOA);
    record.CacheEntryType = m_entry.type;
    // The 64-bit size is split in two words: 0x100000005 gives low 5 and high 1.
    record.dwSizeLow = static_cast<plat::DWORD>(m_entry.size & 0xFFFFFFFFu);
    record.dwSizeHigh = static_cast<plat::DWORD>(m_entry.size >> 32);
    record.LastModifiedTime = plat::makeFileTime(m_entry.lastModified);
    record.ExpireTime = plat::makeFileTime(m_entry.expires);
    record.LastAccessTime = plat::makeFileTime(m_entry.lastAccess);
    record.LastSyncTime = plat::makeFileTime(m_entry.lastSync);

    char *cursor = reinterpret_cast<char *>(block) + sizeof(plat::INTERNET_CACHE_ENTRY_INFOA);
    record.lpszSourceUrlName = placeText(cursor, m_urlText);
    record.lpszLocalFileName = placeText(cursor, m_localFileText);
    record.lpszFileExtension = placeText(cursor, m_extension);
    std::memcpy(block, &record, sizeof record);
}

} // namespace quillet::urlcache
