#pragma once
// The sparse-data file of a simple-cache entry (`<hash>_s`), written for byte
// range responses:
//
//   [header 24 (version 9)][key] then repeated { [range header 32][data] }
//
// range header: u64 magic, i64 offset in the resource, i64 length,
//               u32 CRC-32 of the data, u32 padding.

#include "simple_entry.h"
#include <urlcache/content/stored_response.h>
#include <urlcache/kit/byte_source.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

inline constexpr std::uint32_t kSimpleSparseVersion = 9;
inline constexpr std::uint64_t kSimpleSparseRangeMagic = 0xeb97bf016553676bULL;
inline constexpr std::size_t kSimpleSparseRangeHeaderSize = 32;

// The header before each range's data (little-endian, as the browser writes it).
struct SimpleSparseRangeHeader {
    std::uint64_t sparseRangeMagic = 0;
    std::uint64_t offset = 0; // in the resource
    std::uint64_t length = 0; // bytes of data that follow
    std::uint32_t dataCrc32 = 0;
    std::uint32_t unused = 0;
};
static_assert(sizeof(SimpleSparseRangeHeader) == kSimpleSparseRangeHeaderSize);

SimpleSparseRangeHeader decodeSimpleSparseRangeHeader(
    std::span<const std::uint8_t, sizeof(SimpleSparseRangeHeader)> raw);

struct SimpleSparseFile {
    std::string key;
    std::uint64_t rangeCount = 0;
    std::uint64_t storedBytes = 0; // sum of the ranges' lengths
};

// Walks the range headers. Data CRCs are checked only when `checkCrc` is set.
// A range that runs past the end of the file or a bad range magic is an
// error. When `ranges` is given, it receives each range where it lies in the file
// and in the resource, in file order.
SimpleFileResult parseSimpleSparse(
    const ByteSource &file, SimpleSparseFile &sparse, bool checkCrc = false, std::vector<BodyPiece> *ranges = nullptr);

} // namespace quillet::urlcache::chromium
