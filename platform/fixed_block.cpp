#include "fixed_block.h"

#include <new>

namespace plat {

FixedBlock FixedBlock::allocate(std::size_t size)
{
    FixedBlock block;
    const std::size_t words = (size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    // Not cleared: whoever asked for the block fills it.
    block.m_data.reset(new (std::nothrow) std::uint64_t[words == 0 ? 1 : words]);
    if (block.m_data)
        block.m_size = size;
    return block;
}

} // namespace plat
