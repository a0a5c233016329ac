#include "large_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace quillet::viewer {

namespace {

constexpr std::size_t kHugePage = std::size_t { 2 } << 20;
// From this size on a block is aligned for huge pages; the alignment costs
// at most one huge page of address space, never touched.
constexpr std::size_t kHugeFrom = 2 * kHugePage;

} // namespace

void FreeLargeBlock::operator()(void *block) const
{
    std::free(block);
}

void *allocateLargeBlock(std::size_t bytes)
{
    void *block = nullptr;
    if (bytes >= kHugeFrom) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        block = std::aligned_alloc(kHugePage, rounded);
        if (block != nullptr)
            ::madvise(block, rounded, MADV_HUGEPAGE); // advice only: refused, the block works as it is
    } else {
        block = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace quillet::viewer
