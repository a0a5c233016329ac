#include "pickle_reader.h"

#include "little_endian.h"

#include <cstring>
#include <limits>

namespace quillet::urlcache::chromium {

namespace {

std::size_t alignedTo4(std::size_t bytes)
{
    return (bytes + 3) & ~std::size_t(3);
}

} // namespace

const std::uint8_t *PickleReader::take(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - 3)
        return nullptr;
    const std::size_t padded = alignedTo4(bytes);
    // The last field may end without its padding.
    if (bytes > remaining())
        return nullptr;
    const std::uint8_t *start = m_payload.data() + m_offset;
    m_offset = padded > remaining() ? m_payload.size() : m_offset + padded;
    return start;
}

bool PickleReader::readUInt32(std::uint32_t &value)
{
    const std::uint8_t *p = take(4);
    if (p == nullptr)
        return false;
    value = loadLe32(p);
    return true;
}

bool PickleReader::readInt32(std::int32_t &value)
{
    std::uint32_t raw = 0;
    if (!readUInt32(raw))
        return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool PickleReader::readUInt64(std::uint64_t &value)
{
    const std::uint8_t *p = take(8);
    if (p == nullptr)
        return false;
    value = loadLe64(p);
    return true;
}

bool PickleReader::readInt64(std::int64_t &value)
{
    std::uint64_t raw = 0;
    if (!readUInt64(raw))
        return false;
    value = static_cast<std::int64_t>(raw);
    return true;
}

bool PickleReader::readString(std::string_view &value)
{
    std::int32_t length = 0;
    if (!readInt32(length) || length < 0)
        return false;
    const std::uint8_t *p = take(static_cast<std::size_t>(length));
    if (p == nullptr)
        return false;
    value = std::string_view(reinterpret_cast<const char *>(p), static_cast<std::size_t>(length));
    return true;
}

bool PickleReader::skip(std::size_t bytes)
{
    return take(bytes) != nullptr;
}

} // namespace quillet::urlcache::chromium
