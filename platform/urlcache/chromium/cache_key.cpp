#include "cache_key.h"

#include <QCryptographicHash>

#include <array>

namespace quillet::urlcache::chromium {

namespace {

// Strips one leading "<digits>/" group, if there is one.
bool stripNumberGroup(std::string_view &text)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits >= text.size() || text[digits] != '/')
        return false;
    text.remove_prefix(digits + 1);
    return true;
}

} // namespace

std::string_view urlFromCacheKey(std::string_view key)
{
    std::string_view rest = key;
    if (stripNumberGroup(rest))
        stripNumberGroup(rest);
    constexpr std::string_view kIsolationPrefix = "_dk_";
    if (rest.substr(0, kIsolationPrefix.size()) == kIsolationPrefix) {
        const std::size_t blank = rest.rfind(' ');
        if (blank == std::string_view::npos || blank + 1 == rest.size())
            return key;
        return rest.substr(blank + 1);
    }
    return rest.empty() ? key : rest;
}

std::string_view topFrameSiteFromCacheKey(std::string_view key)
{
    std::string_view rest = key;
    if (stripNumberGroup(rest))
        stripNumberGroup(rest);
    constexpr std::string_view kIsolationPrefix = "_dk_";
    if (!rest.starts_with(kIsolationPrefix))
        return {};
    rest.remove_prefix(kIsolationPrefix.size());
    // Flags before the site: "s_" for a subframe document, "cn_" for a
    // cross-site frame. A site itself starts with its scheme.
    for (const std::string_view flag : { "s_", "cn_" }) {
        if (rest.starts_with(flag))
            rest.remove_prefix(flag.size());
    }
    const std::size_t blank = rest.find(' ');
    // A key without its URL is not read as partitioned (urlFromCacheKey
    // gives it whole, too).
    if (blank == std::string_view::npos || blank == 0 || urlFromCacheKey(key).size() == key.size())
        return {};
    return rest.substr(0, blank);
}

std::uint64_t entryHashOfKey(std::string_view key)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha1);
    std::uint64_t hash = 0;
    for (int i = 7; i >= 0; --i)
        hash = (hash << 8) | static_cast<std::uint8_t>(digest[i]);
    return hash;
}

EntryFileName::EntryFileName(std::uint64_t hash, char suffix)
{
    static constexpr std::array<char, 16> kHex
        = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };
    for (int i = 15; i >= 0; --i) {
        m_text[static_cast<std::size_t>(i)] = kHex[hash & 0xf];
        hash >>= 4;
    }
    m_text[16] = '_';
    m_text[17] = suffix;
    m_text[18] = '\0';
}

std::string entryFileName(std::uint64_t hash, char suffix)
{
    return std::string(EntryFileName(hash, suffix).view());
}

bool parseEntryFileName(std::string_view name, std::uint64_t &hash, char &suffix)
{
    if (name.size() != 18 || name[16] != '_')
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = name[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        value = (value << 4) | digit;
    }
    hash = value;
    suffix = name[17];
    return true;
}

} // namespace quillet::urlcache::chromium
