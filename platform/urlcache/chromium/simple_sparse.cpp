/*
 * Walks a sparse-data file from the end of its key to the end of the file, one range header and
 * its data at a time. Each header is decoded and checked against the bytes left before its length
 * is used to find the next one. Totals go into the SimpleSparseFile, and the ranges' places into
 * the caller's vector if there is one.
 */
#include "simple_sparse.h"

#include "little_endian.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillet::urlcache::chromium {

SimpleSparseRangeHeader decodeSimpleSparseRangeHeader(
    std::span<const std::uint8_t, sizeof(SimpleSparseRangeHeader)> raw)
{
    SimpleSparseRangeHeader header;
    // Fields are read one by one as little-endian, so the result does not depend on the host's
    // byte order. The padding is not read and stays 0.
    header.sparseRangeMagic = loadLe64(raw.data() + offsetof(SimpleSparseRangeHeader, sparseRangeMagic));
    header.offset = loadLe64(raw.data() + offsetof(SimpleSparseRangeHeader, offset));
    header.length = loadLe64(raw.data() + offsetof(SimpleSparseRangeHeader, length));
    header.dataCrc32 = loadLe32(raw.data() + offsetof(SimpleSparseRangeHeader, dataCrc32));
    return header;
}

SimpleFileResult parseSimpleSparse(
    const ByteSource &file, SimpleSparseFile &sparse, bool checkCrc, std::vector<BodyPiece> *ranges)
{
    if (SimpleFileResult header = readSimpleFileHeader(file, kSimpleSparseVersion, 0, sparse.key); !header)
        return header;
    const std::uint64_t size = file.size();
    std::uint64_t offset = kSimpleHeaderSize + sparse.key.size();
    sparse.rangeCount = 0;
    sparse.storedBytes = 0;
    // A file that ends right after its key is valid and has no ranges. Each round moves on by at
    // least 32 bytes, so the loop ends even if lengths are zero.
    while (offset < size) {
        std::array<std::uint8_t, sizeof(SimpleSparseRangeHeader)> raw {};
        if (size - offset < raw.size())
            return SimpleEntryError::BadStreamSize;
        if (!file.read(offset, raw))
            return SimpleEntryError::Unreadable;
        const SimpleSparseRangeHeader range = decodeSimpleSparseRangeHeader(raw);
        if (range.sparseRangeMagic != kSimpleSparseRangeMagic)
            return SimpleEntryError::BadMagic;
        offset += raw.size();
        // Comparing with the bytes left avoids adding an unchecked length to offset, which could
        // wrap. It also keeps offset at or below size for the next round.
        if (range.length > size - offset)
            return SimpleEntryError::BadStreamSize;
        if (checkCrc) {
            std::uint32_t crc = 0;
            if (!simpleCrc32OfRange(file, offset, range.length, crc))
                return SimpleEntryError::Unreadable;
            if (crc != range.dataCrc32)
                return SimpleEntryError::BadBodyCrc;
        }
        // An empty range still counts in rangeCount but gives the caller no piece. The offset is
        // already past the range header here, so it is where the data starts.
        if (ranges != nullptr && range.length > 0)
            ranges->push_back({ offset, range.offset, range.length });
        offset += range.length;
        ++sparse.rangeCount;
        sparse.storedBytes += range.length;
    }
    return {};
}

} // namespace quillet::urlcache::chromium
