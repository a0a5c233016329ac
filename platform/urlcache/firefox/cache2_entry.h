#pragma once
// One entry file of Firefox's disk cache (cache2/entries/<SHA-1 of key>):
//
//   [data: D bytes][metadata][trailer]
//   metadata = u32 hash | u16 chunk hash x ceil(D / 256 KiB) | header | key '\0' | elements
//   header   = version, fetchCount, lastFetched, lastModified, frecency,
//              expirationTime, keySize, flags (u32 each; version 1 has no flags)
//   elements = repeated name '\0' value '\0'
//   trailer  = u32 D (metadata versions 1-3), or u32 version, u32 D (version 4;
//              the high bit of D marks an encrypted entry)
//
// All integers are big-endian. The hash is lookup2 over the metadata after the
// hash word. Nothing read from the file is trusted before it is checked
// against the file's size.

#include <urlcache/kit/result.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet::urlcache::firefox {

inline constexpr std::uint32_t kCache2ChunkSize = 256 * 1024;
inline constexpr std::uint32_t kCache2NewestVersion = 4;
// Expiration time meaning "never expires".
inline constexpr std::uint32_t kCache2NoExpiration = 0xFFFFFFFFu;
// Metadata flag: the entry is pinned and survives ordinary eviction.
inline constexpr std::uint32_t kCache2FlagPinned = 0x1;

enum class Cache2Error {
    Unreadable, // the file could not be opened or read
    TooSmall, // shorter than a trailer
    BadOffset, // the data size in the trailer points outside the file
    Encrypted, // the metadata is encrypted and cannot be read without its key
    Truncated, // the metadata ends before its header or key do
    BadVersion, // a header version this reader does not know
    BadHash, // the metadata hash does not match
    BadKey, // no NUL after the key, or a key without an address
    BadElements, // elements not in name '\0' value '\0' pairs
    MetadataTooLarge, // the metadata claims more than any Firefox writes; not read
};

// Where the metadata lies, as the trailer tells it.
struct Cache2Layout {
    std::uint64_t dataSize = 0; // D
    std::uint64_t metadataOffset = 0; // == D for unencrypted entries
    std::uint64_t metadataEnd = 0; // where the trailer starts
    std::uint32_t trailerVersion = 0; // 0 for the one-word trailer
};

struct Cache2Entry {
    std::uint64_t dataSize = 0;
    std::uint32_t version = 0;
    std::uint32_t fetchCount = 0;
    std::uint32_t lastFetched = 0; // s since 1970
    std::uint32_t lastModified = 0; // s since 1970: last change of the entry's metadata
    std::uint32_t frecency = 0;
    std::uint32_t expirationTime = 0; // s since 1970, kCache2NoExpiration for never
    std::uint32_t flags = 0;
    std::string key;
    std::string elements; // the raw name '\0' value '\0' pairs

    bool pinned() const { return (flags & kCache2FlagPinned) != 0; }
    std::optional<std::string_view> element(std::string_view name) const;
    // The size of the resource itself: alternative data (e.g. compiled script)
    // kept after the body is not part of it.
    std::uint64_t bodySize() const;
};

// Reads the trailer from the file's last bytes (up to 8; fewer only when the
// file is that small) and checks it against the file size.
Result<Cache2Layout, Cache2Error> locateCache2Metadata(std::span<const std::uint8_t> lastBytes, std::uint64_t fileSize);

// Parses the metadata block, bytes [layout.metadataOffset, layout.metadataEnd).
Result<Cache2Entry, Cache2Error> parseCache2Metadata(
    std::span<const std::uint8_t> metadata, const Cache2Layout &layout);
// The same into `entry`, whose texts keep their buffers from one entry to the next.
Result<void, Cache2Error> parseCache2MetadataInto(
    std::span<const std::uint8_t> metadata, const Cache2Layout &layout, Cache2Entry &entry);

// Both steps over a whole file held in memory.
Result<Cache2Entry, Cache2Error> parseCache2File(std::span<const std::uint8_t> file);

} // namespace quillet::urlcache::firefox
