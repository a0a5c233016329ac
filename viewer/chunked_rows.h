#pragma once
// Append-only storage for fixed-size records in blocks that double in
// length: adding a record never moves the ones before it, so a list of a
// million rows fills without the copies of a vector that reallocates, and a
// list of a few rows stays small. Block b holds kFirstBlock << b records;
// finding a record's block is one count of leading zeros.

#include "large_block.h"

#include <bit>
#include <cstddef>
#include <vector>

namespace quillet::viewer {

template <typename T> class ChunkedRows {
public:
    T &operator[](std::size_t index) { return at(index); }
    const T &operator[](std::size_t index) const { return const_cast<ChunkedRows *>(this)->at(index); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    void push_back(const T &record)
    {
        if (m_size == m_capacity) {
            const std::size_t length = kFirstBlock << m_blocks.size();
            m_blocks.push_back(makeLargeBlock<T>(length));
            m_capacity += length;
        }
        at(m_size) = record;
        ++m_size;
    }

    void clear()
    {
        m_blocks = std::vector<LargeBlock<T>>();
        m_size = 0;
        m_capacity = 0;
    }

    std::size_t bytesReserved() const { return m_blocks.capacity() * sizeof(LargeBlock<T>) + m_capacity * sizeof(T); }

private:
    static constexpr int kFirstShift = 8;
    static constexpr std::size_t kFirstBlock = std::size_t { 1 } << kFirstShift;

    // Block b starts at kFirstBlock * (2^b - 1): adding kFirstBlock to the
    // index puts block b's records between kFirstBlock << b and twice that.
    T &at(std::size_t index)
    {
        const std::size_t shifted = index + kFirstBlock;
        const auto top = static_cast<int>(std::bit_width(shifted)) - 1;
        return m_blocks[static_cast<std::size_t>(top - kFirstShift)][shifted - (std::size_t { 1 } << top)];
    }

    std::vector<LargeBlock<T>> m_blocks;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace quillet::viewer
