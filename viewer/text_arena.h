#pragma once
// Append-only storage for many short texts: chunks filled one after another,
// so a million rows cost one allocation per chunk instead of several per row,
// and growing never copies what is already stored. Chunks start small (a
// list of a few rows stays small) and double up to a size that huge pages
// serve (large_block.h).

#include "large_block.h"

#include <algorithm>
#include <cstdint>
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
            const std::size_t capacity = std::max(length, m_nextLength);
            m_chunks.push_back(Chunk { makeLargeBlock<Char>(capacity), capacity, 0 });
            m_nextLength = std::min(m_nextLength * 2, kLongestChunk);
        }
        Chunk &chunk = m_chunks.back();
        const Location place { static_cast<std::uint32_t>(m_chunks.size() - 1),
            static_cast<std::uint32_t>(chunk.used) };
        *out = chunk.data.get() + chunk.used;
        chunk.used += length;
        return place;
    }

    // Takes back the run allocate() handed out last, `length` characters at `place`.
    void giveBack(Location place, std::size_t length)
    {
        Chunk &chunk = m_chunks[place.chunk];
        if (place.chunk + 1 == m_chunks.size() && place.offset + length == chunk.used)
            chunk.used = place.offset;
    }

    const Char *at(Location place) const { return m_chunks[place.chunk].data.get() + place.offset; }

    void clear()
    {
        m_chunks = std::vector<Chunk>();
        m_nextLength = kFirstChunk;
    }

    std::size_t bytesReserved() const
    {
        std::size_t total = m_chunks.capacity() * sizeof(Chunk);
        for (const Chunk &chunk : m_chunks)
            total += chunk.capacity * sizeof(Char);
        return total;
    }

private:
    static constexpr std::size_t kFirstChunk = std::size_t { 1 } << 16;
    static constexpr std::size_t kLongestChunk = std::size_t { 16 } << 20;

    struct Chunk {
        LargeBlock<Char> data;
        std::size_t capacity;
        std::size_t used;
    };
    std::vector<Chunk> m_chunks;
    std::size_t m_nextLength = kFirstChunk;
};

} // namespace quillet::viewer
