#pragma once
// The CRC-32 the simple cache stamps on its streams, ranges and index (zlib's
// CRC-32), taken over one buffer or added up over pieces.

#include <zlib.h>

#include <cstdint>
#include <span>

namespace quillet::urlcache::chromium {

class SimpleCrc32 {
public:
    void add(std::span<const std::uint8_t> bytes)
    {
        m_value = crc32(m_value, bytes.data(), static_cast<uInt>(bytes.size()));
    }
    std::uint32_t value() const { return static_cast<std::uint32_t>(m_value); }

private:
    uLong m_value = crc32(0L, Z_NULL, 0);
};

inline std::uint32_t simpleCrc32Of(std::span<const std::uint8_t> bytes)
{
    SimpleCrc32 crc;
    crc.add(bytes);
    return crc.value();
}

} // namespace quillet::urlcache::chromium
