/*
 * Computes the address hash stored in Firefox's databases, with a scheme hash above a text hash.
 * The byte type is a template parameter because signed and unsigned characters hash differently
 * beyond ASCII.
 */
#include "places_url_hash.h"

#include <algorithm>
#include <bit>

namespace quillet::urlcache::firefox {

namespace {

constexpr std::size_t kMaxBytesHashed = 1500;
constexpr std::size_t kMaxSchemeBytes = 50;
constexpr std::uint32_t kGoldenRatio = 0x9E3779B9u;

template <typename Byte> std::uint32_t hashText(std::string_view text)
{
    std::uint32_t hash = 0;
    for (const char c : text)
        hash = (std::rotl(hash, 5) ^ static_cast<std::uint32_t>(static_cast<Byte>(c))) * kGoldenRatio;
    return hash;
}

template <typename Byte> std::int64_t urlHash(std::string_view url)
{
    const std::uint64_t hash = hashText<Byte>(url.substr(0, kMaxBytesHashed));
    const std::size_t colon = url.substr(0, kMaxSchemeBytes).find(':');
    if (colon == std::string_view::npos)
        return static_cast<std::int64_t>(hash);
    const std::uint64_t scheme = hashText<Byte>(url.substr(0, colon)) & 0xFFFFu;
    // The scheme fills bits 32 to 47 and the text hash the bits below, so the sum cannot carry or
    // turn negative.
    return static_cast<std::int64_t>((scheme << 32) + hash);
}

} // namespace

std::int64_t placesUrlHash(std::string_view url)
{
    return urlHash<unsigned char>(url);
}

std::vector<std::int64_t> placesUrlHashes(std::string_view url)
{
    std::vector<std::int64_t> hashes { urlHash<unsigned char>(url) };
    // ASCII bytes widen alike either way, so a second hash would be a duplicate; 0xC3 becomes 0xC3
    // unsigned but 0xFFFFFFC3 signed.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        hashes.push_back(urlHash<signed char>(url));
    return hashes;
}

} // namespace quillet::urlcache::firefox
