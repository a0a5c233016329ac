#pragma once
// Little-endian loads from byte buffers, independent of the host's byte order.

#include <cstdint>

namespace quillet::urlcache::chromium {

inline std::uint16_t loadLe16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t loadLe32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline std::uint64_t loadLe64(const std::uint8_t *p)
{
    return std::uint64_t(loadLe32(p)) | (std::uint64_t(loadLe32(p + 4)) << 32);
}

} // namespace quillet::urlcache::chromium
