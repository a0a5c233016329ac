#pragma once
// Heap blocks for the big stores of a list (its texts and row records).
//
// Filling a list of a million rows writes a few hundred megabytes of fresh
// memory, and the page fault taken at the first write to each 4 KiB page
// costs more than copying the page's texts; on a virtual machine it is most
// of the time the list takes to fill. A block of several megabytes is
// therefore placed on a huge-page boundary and offered to the kernel's
// transparent huge pages, so one fault maps 2 MiB. Where huge pages are off,
// the advice is ignored and the block is an ordinary one. Blocks come from
// malloc like any other, so the heap's own figures count them.

#include <cstddef>
#include <memory>
#include <type_traits>

namespace quillet::viewer {

struct FreeLargeBlock {
    void operator()(void *block) const;
};

template <typename T> using LargeBlock = std::unique_ptr<T[], FreeLargeBlock>;

// Uninitialised memory for `bytes` bytes; throws std::bad_alloc when there is none.
void *allocateLargeBlock(std::size_t bytes);

// `count` uninitialised records of a trivial type.
template <typename T> LargeBlock<T> makeLargeBlock(std::size_t count)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    return LargeBlock<T>(static_cast<T *>(allocateLargeBlock(count * sizeof(T))));
}

// The same blocks for a std::vector that grows large.
template <typename T> struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U> &) { }
    T *allocate(std::size_t count) { return static_cast<T *>(allocateLargeBlock(count * sizeof(T))); }
    void deallocate(T *block, std::size_t) { FreeLargeBlock()(block); }
    template <typename U> bool operator==(const LargeBlockAllocator<U> &) const { return true; }
};

} // namespace quillet::viewer
