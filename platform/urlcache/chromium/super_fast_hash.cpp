/*
 * Computes a 32-bit hash over four-byte blocks, then over the one to three bytes left, and ends
 * with a final mixing. The result has to match values stored in files, so the shifts, their order
 * and the unsigned wrap-around are all part of the format.
 */
#include "super_fast_hash.h"

namespace quillet::urlcache::chromium {

namespace {

std::uint32_t get16(const unsigned char *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
}

// The original reads trailing bytes as signed char; keep that sign extension.
std::uint32_t signedByte(unsigned char c)
{
    // The byte 0x80 becomes 0xffffff80, while 0x41 stays 0x41, so the sign matters just for bytes
    // from 0x80 up.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
}

} // namespace

std::uint32_t superFastHash(std::string_view data)
{
    if (data.empty() || data.size() > 0x7fffffff)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    auto hash = static_cast<std::uint32_t>(data.size());
    const std::size_t rem = data.size() & 3;
    // Eleven bytes, for example, make two blocks and leave rem at 3, with p then at the ninth
    // byte.
    for (std::size_t blocks = data.size() >> 2; blocks > 0; --blocks) {
        hash += get16(p);
        const std::uint32_t tmp = (get16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        p += 4;
        hash += hash >> 11;
    }
    switch (rem) {
    case 3:
        hash += get16(p);
        hash ^= hash << 16;
        hash ^= signedByte(p[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += get16(p);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += signedByte(p[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default:
        break;
    }
    // This runs for every non-empty input, with or without leftover bytes, so that the last bytes
    // mixed in also affect the other bits.
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return hash;
}

} // namespace quillet::urlcache::chromium
