#include "simple_sparse.h"

#include "little_endian.h"

#include <zlib.h>

#include <array>

namespace quillet::urlcache::chromium {

SimpleEntryStatus parseSimpleSparse(const ByteSource &file, SimpleSparseFile &sparse, bool checkCrc)
{
    if (const SimpleEntryStatus status = readSimpleFileHeader(file, kSimpleSparseVersion, 0, sparse.key);
        status != SimpleEntryStatus::Ok)
        return status;
    const std::uint64_t size = file.size();
    std::uint64_t offset = kSimpleHeaderSize + sparse.key.size();
    sparse.rangeCount = 0;
    sparse.storedBytes = 0;
    std::array<std::uint8_t, 64 * 1024> buffer{};
    while (offset < size) {
        std::array<std::uint8_t, kSimpleSparseRangeHeaderSize> header{};
        if (size - offset < header.size())
            return SimpleEntryStatus::BadStreamSize;
        if (!file.read(offset, header))
            return SimpleEntryStatus::Unreadable;
        if (loadLe64(header.data()) != kSimpleSparseRangeMagic)
            return SimpleEntryStatus::BadMagic;
        const std::uint64_t length = loadLe64(header.data() + 16);
        offset += header.size();
        if (length > size - offset)
            return SimpleEntryStatus::BadStreamSize;
        if (checkCrc) {
            uLong crc = crc32(0L, Z_NULL, 0);
            for (std::uint64_t done = 0; done < length;) {
                const std::size_t piece =
                    length - done < buffer.size() ? static_cast<std::size_t>(length - done) : buffer.size();
                if (!file.read(offset + done, std::span(buffer.data(), piece)))
                    return SimpleEntryStatus::Unreadable;
                crc = crc32(crc, buffer.data(), static_cast<uInt>(piece));
                done += piece;
            }
            if (static_cast<std::uint32_t>(crc) != loadLe32(header.data() + 24))
                return SimpleEntryStatus::BadBodyCrc;
        }
        offset += length;
        ++sparse.rangeCount;
        sparse.storedBytes += length;
    }
    return SimpleEntryStatus::Ok;
}

} // namespace quillet::urlcache::chromium
