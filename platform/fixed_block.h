#pragma once
// A fixed memory block of a given size, freed with its owner. Allocation
// failure gives an empty block instead of an exception, so callers can end
// their work quietly.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

class FixedBlock {
public:
    FixedBlock() = default;
    static FixedBlock allocate(std::size_t size);

    explicit operator bool() const { return m_data != nullptr; }
    void *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    void release()
    {
        m_data.reset();
        m_size = 0;
    }

private:
    // Words, so the block is aligned for any record laid into it.
    std::unique_ptr<std::uint64_t[]> m_data;
    std::size_t m_size = 0;
};

} // namespace plat
