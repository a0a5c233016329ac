/*
 * Turns the bytes of a simple-cache index file into a SimpleIndex and back, and answers look-ups
 * by hash in between. Reading goes from the size-capped file through the length, CRC and count
 * checks to setEntries, which puts the entries in hash order. The bucket table behind find is
 * built from that order on demand, so whatever changes m_entries must also clear the table.
 * Serializing walks the same entries and fills in the header last.
 */
#include "simple_index.h"

#include "little_endian.h"
#include "pickle_reader.h"
#include "simple_crc.h"
#include <urlcache/kit/byte_source.h>

#include <algorithm>

namespace quillet::urlcache::chromium {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 24;

} // namespace

void SimpleIndex::setEntries(std::vector<SimpleIndexEntry> entries)
{
    // Both buildLookup and the binary search in find give wrong answers on unsorted entries, so
    // the order is established here, whatever the caller passes.
    m_entries = std::move(entries);
    const auto byHash = [](const SimpleIndexEntry &a, const SimpleIndexEntry &b) { return a.hash < b.hash; };
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byHash)) // the browser writes them sorted
        std::sort(m_entries.begin(), m_entries.end(), byHash);
    m_bucketStart.clear();
}

// With 1000 entries, bits ends at 10, as 1024 is the first power of two not below 1000. The shift
// is then 54 and the table gets 1025 starts, the extra one closing the last bucket.
void SimpleIndex::buildLookup() const
{
    // About one entry per bucket; at least two buckets so the shift stays below 64.
    int bits = 1;
    while (bits < 24 && (std::size_t(1) << bits) < m_entries.size())
        ++bits;
    m_bucketShift = 64 - bits;
    m_bucketStart.assign((std::size_t(1) << bits) + 1, 0);
    std::size_t at = 0;
    for (std::size_t bucket = 0; bucket + 1 < m_bucketStart.size(); ++bucket) {
        m_bucketStart[bucket] = static_cast<std::uint32_t>(at);
        // The cursor runs through the entries once for all buckets, which works because they are
        // sorted. An empty bucket gets the same start as the one after it.
        while (at < m_entries.size() && (m_entries[at].hash >> m_bucketShift) == bucket)
            ++at;
    }
    m_bucketStart.back() = static_cast<std::uint32_t>(m_entries.size());
}

// The result points into m_entries, so it must not be kept across setEntries or remove. Among
// entries with equal hashes the first one is returned.
const SimpleIndexEntry *SimpleIndex::find(std::uint64_t hash) const
{
    if (m_entries.empty())
        return nullptr;
    if (m_bucketStart.empty())
        buildLookup();
    const std::size_t bucket = static_cast<std::size_t>(hash >> m_bucketShift);
    // A binary search within the bucket keeps an uneven (damaged) index cheap too.
    const auto begin = m_entries.begin() + m_bucketStart[bucket];
    const auto end = m_entries.begin() + m_bucketStart[bucket + 1];
    const auto it
        = std::lower_bound(begin, end, hash, [](const SimpleIndexEntry &e, std::uint64_t h) { return e.hash < h; });
    return it != end && it->hash == hash ? &*it : nullptr;
}

void SimpleIndex::remove(const std::vector<std::uint64_t> &hashes)
{
    // Sizes come off while the entries are still present, since find has to see them. The min
    // stops cacheSize from wrapping below zero when the stored total is too small.
    for (const std::uint64_t hash : hashes) {
        if (const SimpleIndexEntry *entry = find(hash))
            cacheSize -= std::min(cacheSize, entry->entrySize);
    }
    std::erase_if(m_entries, [&](const SimpleIndexEntry &entry) {
        return std::find(hashes.begin(), hashes.end(), entry.hash) != hashes.end();
    });
    // Erasing keeps the hash order but shifts positions, so the old bucket starts no longer fit.
    m_bucketStart.clear();
}

std::optional<SimpleIndex> parseSimpleIndex(std::span<const std::uint8_t> file)
{
    if (file.size() < kHeaderSize)
        return std::nullopt;
    const std::uint32_t payloadSize = loadLe32(file.data());
    // The check above keeps this subtraction from wrapping. A file cut short or with bytes
    // appended is turned away here, before the CRC is computed.
    if (payloadSize != file.size() - kHeaderSize)
        return std::nullopt;
    const std::span<const std::uint8_t> payload = file.subspan(kHeaderSize);
    if (simpleCrc32Of(payload) != loadLe32(file.data() + 4))
        return std::nullopt;

    PickleReader reader(payload);
    std::uint64_t magic = 0;
    std::uint32_t version = 0;
    std::uint64_t count = 0;
    SimpleIndex index;
    if (!reader.readUInt64(magic) || magic != kSimpleIndexMagic || !reader.readUInt32(version)
        || version != kSimpleIndexVersion || !reader.readUInt64(count) || !reader.readUInt64(index.cacheSize)
        || !reader.readUInt32(index.writeReason))
        return std::nullopt;
    // Each entry takes 24 bytes and the trailing time 8: check the count against
    // the bytes that are really there before reserving anything.
    if (count > kSimpleIndexMaxEntries || reader.remaining() != count * kEntrySize + 8)
        return std::nullopt;
    // From here the count is at most 1,000,000 and agrees with the bytes left: two entries, for
    // example, mean exactly 2 * 24 + 8 = 56.
    std::vector<SimpleIndexEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        SimpleIndexEntry entry;
        std::uint64_t packed = 0;
        if (!reader.readUInt64(entry.hash) || !reader.readInt64(entry.lastUsed) || !reader.readUInt64(packed))
            return std::nullopt;
        // The low byte holds the hints and is dropped: a packed value of 0x4A3 gives 4 units, or
        // 1024 bytes.
        entry.entrySize = (packed >> 8) * 256;
        entries.push_back(entry);
    }
    if (!reader.readInt64(index.cacheLastModified))
        return std::nullopt;
    index.setEntries(std::move(entries));
    return index;
}

std::vector<std::uint8_t> serializeSimpleIndex(const SimpleIndex &index)
{
    // The header starts as eight zero bytes, because the payload's size and CRC are not known yet.
    std::vector<std::uint8_t> out(kHeaderSize);
    const auto put = [&out](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(kSimpleIndexMagic, 8);
    put(kSimpleIndexVersion, 4);
    put(index.entries().size(), 8);
    put(index.cacheSize, 8);
    put(index.writeReason, 4);
    for (const SimpleIndexEntry &entry : index.entries()) {
        put(entry.hash, 8);
        put(static_cast<std::uint64_t>(entry.lastUsed), 8);
        // A size of 1000 becomes (1000 + 255) / 256 = 4 units, stored as 0x400 and read back as
        // 1024. The hint byte is written as zero.
        put(((entry.entrySize + 255) / 256) << 8, 8);
    }
    put(static_cast<std::uint64_t>(index.cacheLastModified), 8);
    // Size and CRC cover the whole payload, so both must come after the last put.
    const auto payloadSize = static_cast<std::uint32_t>(out.size() - kHeaderSize);
    const std::uint32_t crc = simpleCrc32Of(std::span(out).subspan(kHeaderSize));
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(payloadSize >> (8 * i));
        out[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return out;
}

std::optional<SimpleIndex> readSimpleIndexFile(int folderFd, const char *name)
{
    const FileByteSource file(folderFd, name, std::size_t { 0 });
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (!file.isOpen() || file.size() > kSimpleIndexMaxFileSize)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.size()));
    if (!file.read(0, bytes))
        return std::nullopt;
    return parseSimpleIndex(bytes);
}

} // namespace quillet::urlcache::chromium
