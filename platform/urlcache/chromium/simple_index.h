#pragma once
// `index-dir/the-real-index` of a simple-cache folder: a pickle with an 8-byte
// header (u32 payload size, u32 CRC-32 of the payload), then
//
//   u64 magic, u32 version (9), u64 entry count, u64 cache size, u32 write reason,
//   entry count x { u64 hash, i64 last used (µs since 1601), u64 size/256 << 8 | hints },
//   i64 folder mtime when written (µs since 1601).
//
// The index is only a hint: the entry files are the truth. It gives when an
// entry was last used; an index that fails any check is ignored.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillet::urlcache::chromium {

inline constexpr std::uint64_t kSimpleIndexMagic = 0x656e74657220796fULL;
inline constexpr std::uint32_t kSimpleIndexVersion = 9;
// Chromium itself discards an index that claims more entries.
inline constexpr std::uint64_t kSimpleIndexMaxEntries = 1000000;
// Room for the largest index and its header; a larger file is not read.
inline constexpr std::uint64_t kSimpleIndexMaxFileSize = 64 + 24 * kSimpleIndexMaxEntries;

struct SimpleIndexEntry {
    std::uint64_t hash = 0;
    std::int64_t lastUsed = 0; // microseconds since 1601, whole seconds
    std::uint64_t entrySize = 0; // bytes on disk, rounded up to 256
};

class SimpleIndex {
public:
    std::uint64_t cacheSize = 0;
    std::uint32_t writeReason = 0;
    std::int64_t cacheLastModified = 0; // microseconds since 1601

    // Sorted by hash.
    const std::vector<SimpleIndexEntry> &entries() const { return m_entries; }
    void setEntries(std::vector<SimpleIndexEntry> entries);
    // The entry with that hash, or null.
    const SimpleIndexEntry *find(std::uint64_t hash) const;
    // Drops the entries with these hashes and takes their sizes off cacheSize.
    void remove(const std::vector<std::uint64_t> &hashes);

private:
    void buildLookup() const;

    std::vector<SimpleIndexEntry> m_entries;
    // Hashes are bits of SHA-1, spread evenly: the top bits of a hash name a
    // bucket, and m_bucketStart[b] is where bucket b begins in m_entries. A
    // look-up touches two places instead of the dozen cache misses of a
    // binary search over a large index. Built at the first look-up: a reader
    // that walks the entries in order never needs it.
    mutable std::vector<std::uint32_t> m_bucketStart;
    mutable int m_bucketShift = 64;
};

std::optional<SimpleIndex> parseSimpleIndex(std::span<const std::uint8_t> file);

// Reads and parses the index file `name` in the open folder `folderFd` (a
// link at its last step is not followed); nothing when it is missing, too
// large or does not parse.
std::optional<SimpleIndex> readSimpleIndexFile(int folderFd, const char *name);

// The file bytes of an index, CRC and all, as the browser writes them.
// Sizes are rounded up to 256 on the way, as the browser keeps them.
std::vector<std::uint8_t> serializeSimpleIndex(const SimpleIndex &index);

} // namespace quillet::urlcache::chromium
