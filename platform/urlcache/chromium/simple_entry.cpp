#include "simple_entry.h"

#include "little_endian.h"
#include "simple_crc.h"
#include "super_fast_hash.h"

#include <array>
#include <cstddef>

namespace quillet::urlcache::chromium {

namespace {

// Reads the record of type `Record` at `offset` through its decode function.
template <typename Record>
bool readRecord(const ByteSource &file, std::uint64_t offset, Record &record,
    Record (*decode)(std::span<const std::uint8_t, sizeof(Record)>))
{
    std::array<std::uint8_t, sizeof(Record)> raw {};
    if (!file.read(offset, raw))
        return false;
    record = decode(raw);
    return true;
}

} // namespace

SimpleFileHeader decodeSimpleFileHeader(std::span<const std::uint8_t, sizeof(SimpleFileHeader)> raw)
{
    SimpleFileHeader header;
    header.initialMagic = loadLe64(raw.data() + offsetof(SimpleFileHeader, initialMagic));
    header.version = loadLe32(raw.data() + offsetof(SimpleFileHeader, version));
    header.keyLength = loadLe32(raw.data() + offsetof(SimpleFileHeader, keyLength));
    header.keyHash = loadLe32(raw.data() + offsetof(SimpleFileHeader, keyHash));
    return header;
}

SimpleFileEof decodeSimpleFileEof(std::span<const std::uint8_t, sizeof(SimpleFileEof)> raw)
{
    SimpleFileEof eof;
    eof.finalMagic = loadLe64(raw.data() + offsetof(SimpleFileEof, finalMagic));
    eof.flags = loadLe32(raw.data() + offsetof(SimpleFileEof, flags));
    eof.dataCrc32 = loadLe32(raw.data() + offsetof(SimpleFileEof, dataCrc32));
    eof.streamSize = loadLe32(raw.data() + offsetof(SimpleFileEof, streamSize));
    return eof;
}

bool simpleCrc32OfRange(const ByteSource &file, std::uint64_t offset, std::uint64_t size, std::uint32_t &crc)
{
    std::array<std::uint8_t, std::size_t { 64 } * 1024> buffer {};
    SimpleCrc32 sum;
    while (size > 0) {
        const std::size_t piece = size < buffer.size() ? static_cast<std::size_t>(size) : buffer.size();
        const std::span<std::uint8_t> bytes(buffer.data(), piece);
        if (!file.read(offset, bytes))
            return false;
        sum.add(bytes);
        offset += piece;
        size -= piece;
    }
    crc = sum.value();
    return true;
}

const char *simpleEntryErrorText(SimpleEntryError error)
{
    switch (error) {
    case SimpleEntryError::Unreadable:
        return "unreadable";
    case SimpleEntryError::TooShort:
        return "too short";
    case SimpleEntryError::BadMagic:
        return "bad magic number";
    case SimpleEntryError::BadVersion:
        return "unknown version";
    case SimpleEntryError::BadKeyLength:
        return "key length beyond the file";
    case SimpleEntryError::BadKeyHash:
        return "key hash mismatch";
    case SimpleEntryError::BadEof:
        return "bad end-of-stream record";
    case SimpleEntryError::BadStreamSize:
        return "stream size beyond the file";
    case SimpleEntryError::BadStream0Crc:
        return "response info damaged";
    case SimpleEntryError::BadBodyCrc:
        return "body damaged";
    case SimpleEntryError::HeadTooLarge:
        return "response head larger than 256 KiB";
    }
    return "?";
}

SimpleFileResult readSimpleFileHeader(
    const ByteSource &file, std::uint32_t version, std::uint64_t minTail, std::string &key)
{
    const std::uint64_t size = file.size();
    if (size < kSimpleHeaderSize + minTail)
        return SimpleEntryError::TooShort;
    SimpleFileHeader header;
    if (!readRecord(file, 0, header, &decodeSimpleFileHeader))
        return SimpleEntryError::Unreadable;
    if (header.initialMagic != kSimpleInitialMagic)
        return SimpleEntryError::BadMagic;
    if (header.version != version)
        return SimpleEntryError::BadVersion;
    if (header.keyLength > size - kSimpleHeaderSize - minTail)
        return SimpleEntryError::BadKeyLength;
    key.resize(header.keyLength);
    if (!file.read(kSimpleHeaderSize, std::span(reinterpret_cast<std::uint8_t *>(key.data()), key.size())))
        return SimpleEntryError::Unreadable;
    if (superFastHash(key) != header.keyHash)
        return SimpleEntryError::BadKeyHash;
    return {};
}

SimpleFileResult readSimpleEntryKey(const ByteSource &file, std::string &key)
{
    return readSimpleFileHeader(file, kSimpleEntryVersion, 2 * kSimpleEofSize, key);
}

SimpleFileResult parseSimpleEntry(const ByteSource &file, SimpleEntryFile &entry, bool checkBodyCrc)
{
    if (SimpleFileResult header = readSimpleEntryKey(file, entry.key); !header)
        return header;
    const std::uint64_t size = file.size();
    const std::uint64_t keyEnd = kSimpleHeaderSize + entry.key.size();

    SimpleFileEof eof0;
    if (!readRecord(file, size - kSimpleEofSize, eof0, &decodeSimpleFileEof))
        return SimpleEntryError::Unreadable;
    if (eof0.finalMagic != kSimpleFinalMagic)
        return SimpleEntryError::BadEof;
    const std::uint64_t shaSize = (eof0.flags & kSimpleEofHasKeySha256) != 0 ? kSimpleKeySha256Size : 0;
    // Room left for stream 0 after the key, the body's EOF, the key digest and the last EOF.
    const std::uint64_t fixed = keyEnd + kSimpleEofSize + shaSize + kSimpleEofSize;
    if (fixed > size || eof0.streamSize > size - fixed)
        return SimpleEntryError::BadStreamSize;
    const std::uint64_t stream0Offset = size - kSimpleEofSize - shaSize - eof0.streamSize;

    SimpleFileEof eof1;
    if (!readRecord(file, stream0Offset - kSimpleEofSize, eof1, &decodeSimpleFileEof))
        return SimpleEntryError::Unreadable;
    if (eof1.finalMagic != kSimpleFinalMagic)
        return SimpleEntryError::BadEof;

    entry.stream0Flags = eof0.flags;
    entry.bodyOffset = keyEnd;
    entry.bodySize = stream0Offset - kSimpleEofSize - keyEnd;
    entry.bodyFlags = eof1.flags;
    entry.bodyCrc32 = eof1.dataCrc32;
    if (eof0.streamSize > kSimpleMaxStream0Size) {
        entry.stream0.clear();
        return SimpleEntryError::HeadTooLarge;
    }
    entry.stream0.resize(eof0.streamSize);
    const std::span stream0(reinterpret_cast<std::uint8_t *>(entry.stream0.data()), entry.stream0.size());
    if (!file.read(stream0Offset, stream0))
        return SimpleEntryError::Unreadable;
    if ((eof0.flags & kSimpleEofHasCrc32) != 0 && simpleCrc32Of(stream0) != eof0.dataCrc32)
        return SimpleEntryError::BadStream0Crc;

    if (checkBodyCrc && (eof1.flags & kSimpleEofHasCrc32) != 0) {
        std::uint32_t crc = 0;
        if (!simpleCrc32OfRange(file, entry.bodyOffset, entry.bodySize, crc))
            return SimpleEntryError::Unreadable;
        if (crc != eof1.dataCrc32)
            return SimpleEntryError::BadBodyCrc;
    }
    return {};
}

} // namespace quillet::urlcache::chromium
