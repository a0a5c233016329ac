#include "lookup2_hash.h"

#include <cstddef>

namespace quillet::urlcache::firefox {

namespace {

// Inlined by force: it runs once per 12 bytes of every entry's metadata.
[[gnu::always_inline]] inline void mix(std::uint32_t &a, std::uint32_t &b, std::uint32_t &c)
{
    a -= b;
    a -= c;
    a ^= (c >> 13);
    b -= c;
    b -= a;
    b ^= (a << 8);
    c -= a;
    c -= b;
    c ^= (b >> 13);
    a -= b;
    a -= c;
    a ^= (c >> 12);
    b -= c;
    b -= a;
    b ^= (a << 16);
    c -= a;
    c -= b;
    c ^= (b >> 5);
    a -= b;
    a -= c;
    a ^= (c >> 3);
    b -= c;
    b -= a;
    b ^= (a << 10);
    c -= a;
    c -= b;
    c ^= (b >> 15);
}

// Bytes are assembled little-endian whatever the machine's byte order.
[[gnu::always_inline]] inline std::uint32_t wordAt(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t lookup2Hash(std::span<const std::uint8_t> bytes)
{
    std::uint32_t a = 0x9e3779b9u;
    std::uint32_t b = 0x9e3779b9u;
    std::uint32_t c = 0;
    const std::uint8_t *p = bytes.data();
    std::size_t left = bytes.size();
    while (left >= 12) {
        a += wordAt(p);
        b += wordAt(p + 4);
        c += wordAt(p + 8);
        mix(a, b, c);
        p += 12;
        left -= 12;
    }
    // Only the low 32 bits of the length take part, as in the original.
    c += static_cast<std::uint32_t>(bytes.size());
    // The tail: bytes 0-3 into a, 4-7 into b, 8-10 into c above its low byte.
    for (std::size_t i = left; i-- > 0;) {
        const std::uint32_t byte = p[i];
        if (i < 4)
            a += byte << (8 * i);
        else if (i < 8)
            b += byte << (8 * (i - 4));
        else
            c += byte << (8 * (i - 7));
    }
    mix(a, b, c);
    return c;
}

} // namespace quillet::urlcache::firefox
