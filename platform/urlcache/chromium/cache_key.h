#pragma once
// Chromium's HTTP cache keys and the file names derived from them.
//
// A key is `<credentials>/<upload id>/[_dk_[s_][cn_]<top-frame site> <frame site> ]<URL>`;
// older caches used `0/<URL>` or the bare URL. A URL never holds an unescaped
// blank, so after the isolation prefix the URL is the text after the last blank.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet::urlcache::chromium {

// The URL a key caches, partition prefixes removed. A key that does not follow
// the grammar is returned whole, so the entry still shows and can be deleted.
std::string_view urlFromCacheKey(std::string_view key);
// The top-frame site a partitioned key is kept for ("https://example.org"),
// or empty for a key without the isolation prefix.
std::string_view topFrameSiteFromCacheKey(std::string_view key);

// The 64-bit entry hash: the first eight bytes of SHA-1(key), little-endian.
std::uint64_t entryHashOfKey(std::string_view key);

// "<16 lower-case hex digits>_<suffix>", e.g. "0123456789abcdef_0".
std::string entryFileName(std::uint64_t hash, char suffix);
// The same as a value that holds its own text: no allocation per file, and
// each name stays what it was made as, however many others are made after it.
class EntryFileName {
public:
    EntryFileName(std::uint64_t hash, char suffix);
    const char *c_str() const { return m_text.data(); }
    std::string_view view() const { return { m_text.data(), m_text.size() - 1 }; }

private:
    std::array<char, 19> m_text {}; // NUL-terminated
};
// Reads a file name of that form; false for anything else.
bool parseEntryFileName(std::string_view name, std::uint64_t &hash, char &suffix);

} // namespace quillet::urlcache::chromium
