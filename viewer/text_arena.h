#pragma once
// Append-only storage for many short texts: fixed-size chunks filled one
// after another, so a million rows cost one allocation per chunk instead of
// several per row, and growing never copies what is already stored.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quillet::viewer {

template <typename Char> class TextArena {
public:
    // Where a stored run of characters begins.
    struct Location {
        std::uint32_t chunk = 0;
        std::uint32_t offset = 0;
    };

    // Reserves `length` characters in one piece and returns their place; a
    // run longer than a chunk gets a chunk of its own.
    Location allocate(std::size_t length, Char **out)
    {
        if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < length) {
            const std::size_t capacity = length > kChunkLength ? length : kChunkLength;
            m_chunks.push_back(Chunk { std::make_unique_for_overwrite<Char[]>(capacity), capacity, 0 });
        }
        Chunk &chunk = m_chunks.back();
        const Location place { static_cast<std::uint32_t>(m_chunks.size() - 1),
            static_cast<std::uint32_t>(chunk.used) };
        *out = chunk.data.get() + chunk.used;
        chunk.used += length;
        return place;
    }

    const Char *at(Location place) const { return m_chunks[place.chunk].data.get() + place.offset; }

    void clear() { m_chunks.clear(); }

    std::size_t bytesReserved() const
    {
        std::size_t total = m_chunks.capacity() * sizeof(Chunk);
        for (const Chunk &chunk : m_chunks)
            total += chunk.capacity * sizeof(Char);
        return total;
    }

private:
    static constexpr std::size_t kChunkLength = std::size_t { 1 } << 20;

    struct Chunk {
        std::unique_ptr<Char[]> data;
        std::size_t capacity;
        std::size_t used;
    };
    std::vector<Chunk> m_chunks;
};

} // namespace quillet::viewer
