#pragma once
// Reads Chromium's pickle encoding: fixed-width little-endian fields, each
// padded to a multiple of four bytes, strings as an i32 length followed by the
// bytes. Every read checks the remaining length first and fails cleanly.

#include <cstdint>
#include <span>
#include <string_view>

namespace quillet::urlcache::chromium {

class PickleReader {
public:
    explicit PickleReader(std::span<const std::uint8_t> payload)
        : m_payload(payload)
    {
    }

    bool readUInt32(std::uint32_t &value);
    bool readInt32(std::int32_t &value);
    bool readUInt64(std::uint64_t &value);
    bool readInt64(std::int64_t &value);
    // The view points into the payload.
    bool readString(std::string_view &value);
    bool skip(std::size_t bytes);

    std::size_t remaining() const { return m_payload.size() - m_offset; }
    std::size_t offset() const { return m_offset; }

private:
    const std::uint8_t *take(std::size_t bytes);

    std::span<const std::uint8_t> m_payload;
    std::size_t m_offset = 0;
};

} // namespace quillet::urlcache::chromium
