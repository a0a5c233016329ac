#pragma once
// One entry file of Chromium's simple cache (`<hash>_0`):
//
//   [header 24][key][stream 1 = body][EOF 24][stream 0 = response info][SHA-256(key) 32]?[EOF 24]
//
// header: u64 magic, u32 version (5), u32 key length, u32 SuperFastHash(key), u32 padding.
// EOF:    u64 magic, u32 flags (1 = CRC-32 present, 2 = key SHA-256 present),
//         u32 CRC-32 of the stream, u32 stream size (stream 0 only), u32 padding.
//
// The file is read from both ends; every length is checked against the file
// size before it is used, so a truncated or forged file gives an error, never
// a read out of bounds.

#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/kit/result.h>

#include <cstdint>
#include <span>
#include <string>

namespace quillet::urlcache::chromium {

inline constexpr std::uint64_t kSimpleInitialMagic = 0xfcfb6d1ba7725c30ULL;
inline constexpr std::uint64_t kSimpleFinalMagic = 0xf4fa6f45970d41d8ULL;
inline constexpr std::uint32_t kSimpleEntryVersion = 5;
inline constexpr std::size_t kSimpleHeaderSize = 24;
inline constexpr std::size_t kSimpleEofSize = 24;
inline constexpr std::size_t kSimpleKeySha256Size = 32;
inline constexpr std::uint32_t kSimpleEofHasCrc32 = 1;
inline constexpr std::uint32_t kSimpleEofHasKeySha256 = 2;
// Stream 0 is the response head with the certificates of its connection:
// a few kilobytes. One larger than the cap of every response head is not
// read (HeadTooLarge), which bounds what one entry makes us read.
inline constexpr std::uint64_t kSimpleMaxStream0Size = kMaxResponseHeadSize;

// The fixed records of the simple cache's files, field for field as the
// browser writes them (all little-endian); each is read through its one
// decode function below.
struct SimpleFileHeader {
    std::uint64_t initialMagic = 0;
    std::uint32_t version = 0;
    std::uint32_t keyLength = 0;
    std::uint32_t keyHash = 0; // SuperFastHash of the key
    std::uint32_t unused = 0;
};
static_assert(sizeof(SimpleFileHeader) == kSimpleHeaderSize);

struct SimpleFileEof {
    std::uint64_t finalMagic = 0;
    std::uint32_t flags = 0; // kSimpleEofHasCrc32 | kSimpleEofHasKeySha256
    std::uint32_t dataCrc32 = 0; // of the stream before it
    std::uint32_t streamSize = 0; // stream 0 only
    std::uint32_t unused = 0;
};
static_assert(sizeof(SimpleFileEof) == kSimpleEofSize);

SimpleFileHeader decodeSimpleFileHeader(std::span<const std::uint8_t, sizeof(SimpleFileHeader)> raw);
SimpleFileEof decodeSimpleFileEof(std::span<const std::uint8_t, sizeof(SimpleFileEof)> raw);

enum class SimpleEntryError {
    Unreadable, // the bytes could not be read
    TooShort, // smaller than a header and two EOF records
    BadMagic, // header magic
    BadVersion, // header version
    BadKeyLength, // key longer than the file allows
    BadKeyHash, // header hash does not match the key
    BadEof, // an EOF record's magic
    BadStreamSize, // stream 0 does not fit between the key and the end
    BadStream0Crc, // response info damaged
    BadBodyCrc, // body damaged (checked only when asked)
    HeadTooLarge, // stream 0 is larger than a response head may be; the key and the body's place are read
};

const char *simpleEntryErrorText(SimpleEntryError error);

// Whether a simple-cache file parsed, and if not, why.
using SimpleFileResult = Result<void, SimpleEntryError>;

struct SimpleEntryFile {
    std::string key;
    std::uint64_t bodyOffset = 0;
    std::uint64_t bodySize = 0;
    std::uint32_t bodyFlags = 0; // flags of the body's EOF record
    std::uint32_t bodyCrc32 = 0;
    std::uint32_t stream0Flags = 0; // flags of the last EOF record
    std::string stream0; // the pickled response info
};

// Reads the key, the body's place and stream 0 of an entry file. The body's
// CRC is checked only when `checkBodyCrc` is set: a listing needs no body bytes.
// HeadTooLarge still fills the key and the body's place, stream 0 left empty.
SimpleFileResult parseSimpleEntry(const ByteSource &file, SimpleEntryFile &entry, bool checkBodyCrc = false);

// Reads only the header and the key (enough to find an entry by its address).
SimpleFileResult readSimpleEntryKey(const ByteSource &file, std::string &key);

// Reads and checks the header of any simple-cache file (`_0`, `_1`, `_s`) of
// the given version; fills the key on success.
SimpleFileResult readSimpleFileHeader(
    const ByteSource &file, std::uint32_t version, std::uint64_t minTail, std::string &key);

// The CRC-32 of `size` bytes of the file from `offset`, read in pieces;
// false when they cannot all be read.
bool simpleCrc32OfRange(const ByteSource &file, std::uint64_t offset, std::uint64_t size, std::uint32_t &crc);

} // namespace quillet::urlcache::chromium
