#include "simple_index.h"

#include "little_endian.h"
#include "pickle_reader.h"

#include <zlib.h>

#include <algorithm>

namespace quillet::urlcache {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kEntrySize = 24;

} // namespace

const SimpleIndexEntry *SimpleIndex::find(std::uint64_t hash) const
{
    // Hashes are bits of SHA-1, spread evenly: guessing the place from the
    // value finds an entry in two or three probes where a binary search over
    // a large index misses the processor cache a dozen times. A few guesses,
    // then a binary search, so that an uneven (damaged) index costs no more.
    std::size_t low = 0;
    std::size_t high = entries.size(); // the entry, if any, is in [low, high)
    for (int guess = 0; guess < 4 && low < high; ++guess) {
        const std::uint64_t first = entries[low].hash;
        const std::uint64_t last = entries[high - 1].hash;
        if (hash < first || hash > last)
            return nullptr;
        const std::size_t mid = first == last
            ? low
            : low + static_cast<std::size_t>(static_cast<long double>(hash - first) / static_cast<long double>(last - first)
                                             * static_cast<long double>(high - 1 - low));
        if (entries[mid].hash == hash)
            return &entries[mid];
        if (entries[mid].hash < hash)
            low = mid + 1;
        else
            high = mid;
    }
    const auto end = entries.begin() + static_cast<std::ptrdiff_t>(high);
    const auto it = std::lower_bound(entries.begin() + static_cast<std::ptrdiff_t>(low), end, hash,
                                     [](const SimpleIndexEntry &e, std::uint64_t h) { return e.hash < h; });
    return it != end && it->hash == hash ? &*it : nullptr;
}

std::optional<SimpleIndex> parseSimpleIndex(std::span<const std::uint8_t> file)
{
    if (file.size() < kHeaderSize)
        return std::nullopt;
    const std::uint32_t payloadSize = loadLe32(file.data());
    if (payloadSize != file.size() - kHeaderSize)
        return std::nullopt;
    const std::span<const std::uint8_t> payload = file.subspan(kHeaderSize);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), payload.data(), static_cast<uInt>(payload.size())));
    if (crc != loadLe32(file.data() + 4))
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
    index.entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        SimpleIndexEntry entry;
        std::uint64_t packed = 0;
        if (!reader.readUInt64(entry.hash) || !reader.readInt64(entry.lastUsed) || !reader.readUInt64(packed))
            return std::nullopt;
        entry.entrySize = (packed >> 8) * 256;
        index.entries.push_back(entry);
    }
    if (!reader.readInt64(index.cacheLastModified))
        return std::nullopt;
    std::sort(index.entries.begin(), index.entries.end(),
              [](const SimpleIndexEntry &a, const SimpleIndexEntry &b) { return a.hash < b.hash; });
    return index;
}

std::vector<std::uint8_t> serializeSimpleIndex(const SimpleIndex &index)
{
    std::vector<std::uint8_t> out(kHeaderSize);
    const auto put = [&out](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(kSimpleIndexMagic, 8);
    put(kSimpleIndexVersion, 4);
    put(index.entries.size(), 8);
    put(index.cacheSize, 8);
    put(index.writeReason, 4);
    for (const SimpleIndexEntry &entry : index.entries) {
        put(entry.hash, 8);
        put(static_cast<std::uint64_t>(entry.lastUsed), 8);
        put(((entry.entrySize + 255) / 256) << 8, 8);
    }
    put(static_cast<std::uint64_t>(index.cacheLastModified), 8);
    const auto payloadSize = static_cast<std::uint32_t>(out.size() - kHeaderSize);
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), out.data() + kHeaderSize, payloadSize));
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(payloadSize >> (8 * i));
        out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return out;
}

} // namespace quillet::urlcache
