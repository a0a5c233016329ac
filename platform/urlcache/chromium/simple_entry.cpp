#include "simple_entry.h"

#include "little_endian.h"
#include "super_fast_hash.h"

#include <zlib.h>

#include <array>

namespace quillet::urlcache::chromium {

namespace {

// CRC-32 of a byte range of the file, read in pieces.
bool crcOfRange(const ByteSource &file, std::uint64_t offset, std::uint64_t size, std::uint32_t &crc)
{
    std::array<std::uint8_t, 64 * 1024> buffer{};
    uLong value = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const std::size_t piece = size < buffer.size() ? static_cast<std::size_t>(size) : buffer.size();
        if (!file.read(offset, std::span(buffer.data(), piece)))
            return false;
        value = crc32(value, buffer.data(), static_cast<uInt>(piece));
        offset += piece;
        size -= piece;
    }
    crc = static_cast<std::uint32_t>(value);
    return true;
}

struct EofRecord {
    std::uint64_t magic = 0;
    std::uint32_t flags = 0;
    std::uint32_t crc = 0;
    std::uint32_t streamSize = 0;
};

bool readEof(const ByteSource &file, std::uint64_t offset, EofRecord &eof)
{
    std::array<std::uint8_t, kSimpleEofSize> raw{};
    if (!file.read(offset, raw))
        return false;
    eof.magic = loadLe64(raw.data());
    eof.flags = loadLe32(raw.data() + 8);
    eof.crc = loadLe32(raw.data() + 12);
    eof.streamSize = loadLe32(raw.data() + 16);
    return true;
}

} // namespace

const char *simpleEntryStatusText(SimpleEntryStatus status)
{
    switch (status) {
    case SimpleEntryStatus::Ok:
        return "ok";
    case SimpleEntryStatus::Unreadable:
        return "unreadable";
    case SimpleEntryStatus::TooShort:
        return "too short";
    case SimpleEntryStatus::BadMagic:
        return "bad magic number";
    case SimpleEntryStatus::BadVersion:
        return "unknown version";
    case SimpleEntryStatus::BadKeyLength:
        return "key length beyond the file";
    case SimpleEntryStatus::BadKeyHash:
        return "key hash mismatch";
    case SimpleEntryStatus::BadEof:
        return "bad end-of-stream record";
    case SimpleEntryStatus::BadStreamSize:
        return "stream size beyond the file";
    case SimpleEntryStatus::BadStream0Crc:
        return "response info damaged";
    case SimpleEntryStatus::BadBodyCrc:
        return "body damaged";
    }
    return "?";
}

SimpleEntryStatus readSimpleFileHeader(const ByteSource &file, std::uint32_t version, std::uint64_t minTail,
                                       std::string &key)
{
    const std::uint64_t size = file.size();
    if (size < kSimpleHeaderSize + minTail)
        return SimpleEntryStatus::TooShort;
    std::array<std::uint8_t, kSimpleHeaderSize> header{};
    if (!file.read(0, header))
        return SimpleEntryStatus::Unreadable;
    if (loadLe64(header.data()) != kSimpleInitialMagic)
        return SimpleEntryStatus::BadMagic;
    if (loadLe32(header.data() + 8) != version)
        return SimpleEntryStatus::BadVersion;
    const std::uint32_t keyLength = loadLe32(header.data() + 12);
    if (keyLength > size - kSimpleHeaderSize - minTail)
        return SimpleEntryStatus::BadKeyLength;
    key.resize(keyLength);
    if (!file.read(kSimpleHeaderSize, std::span(reinterpret_cast<std::uint8_t *>(key.data()), key.size())))
        return SimpleEntryStatus::Unreadable;
    if (superFastHash(key) != loadLe32(header.data() + 16))
        return SimpleEntryStatus::BadKeyHash;
    return SimpleEntryStatus::Ok;
}

SimpleEntryStatus readSimpleEntryKey(const ByteSource &file, std::string &key)
{
    return readSimpleFileHeader(file, kSimpleEntryVersion, 2 * kSimpleEofSize, key);
}

SimpleEntryStatus parseSimpleEntry(const ByteSource &file, SimpleEntryFile &entry, bool checkBodyCrc)
{
    if (const SimpleEntryStatus status = readSimpleEntryKey(file, entry.key); status != SimpleEntryStatus::Ok)
        return status;
    const std::uint64_t size = file.size();
    const std::uint64_t keyEnd = kSimpleHeaderSize + entry.key.size();

    EofRecord eof0;
    if (!readEof(file, size - kSimpleEofSize, eof0))
        return SimpleEntryStatus::Unreadable;
    if (eof0.magic != kSimpleFinalMagic)
        return SimpleEntryStatus::BadEof;
    const std::uint64_t shaSize = (eof0.flags & kSimpleEofHasKeySha256) != 0 ? kSimpleKeySha256Size : 0;
    // Room left for stream 0 after the key, the body's EOF, the key digest and the last EOF.
    const std::uint64_t fixed = keyEnd + kSimpleEofSize + shaSize + kSimpleEofSize;
    if (fixed > size || eof0.streamSize > size - fixed || eof0.streamSize > kSimpleMaxStream0Size)
        return SimpleEntryStatus::BadStreamSize;
    const std::uint64_t stream0Offset = size - kSimpleEofSize - shaSize - eof0.streamSize;

    EofRecord eof1;
    if (!readEof(file, stream0Offset - kSimpleEofSize, eof1))
        return SimpleEntryStatus::Unreadable;
    if (eof1.magic != kSimpleFinalMagic)
        return SimpleEntryStatus::BadEof;

    entry.stream0.resize(eof0.streamSize);
    if (!file.read(stream0Offset,
                   std::span(reinterpret_cast<std::uint8_t *>(entry.stream0.data()), entry.stream0.size())))
        return SimpleEntryStatus::Unreadable;
    if ((eof0.flags & kSimpleEofHasCrc32) != 0) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(entry.stream0.data()),
                  static_cast<uInt>(entry.stream0.size())));
        if (crc != eof0.crc)
            return SimpleEntryStatus::BadStream0Crc;
    }

    entry.stream0Flags = eof0.flags;
    entry.bodyOffset = keyEnd;
    entry.bodySize = stream0Offset - kSimpleEofSize - keyEnd;
    entry.bodyFlags = eof1.flags;
    entry.bodyCrc32 = eof1.crc;
    if (checkBodyCrc && (eof1.flags & kSimpleEofHasCrc32) != 0) {
        std::uint32_t crc = 0;
        if (!crcOfRange(file, entry.bodyOffset, entry.bodySize, crc))
            return SimpleEntryStatus::Unreadable;
        if (crc != eof1.crc)
            return SimpleEntryStatus::BadBodyCrc;
    }
    return SimpleEntryStatus::Ok;
}

} // namespace quillet::urlcache::chromium
