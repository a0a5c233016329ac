#pragma once
// Whole reads and writes on an open descriptor: the kernel may hand over
// fewer bytes than asked, or be interrupted by a signal, so every read and
// write of the browser sources goes through these loops.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet::urlcache {

// Reads exactly out.size() bytes at `offset` (the file position is left
// alone); false when the file ends first or a read fails.
bool readFullyAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

// Writes all of `bytes` at the file position; false when a write fails.
bool writeFully(int fd, std::span<const std::byte> bytes);

} // namespace quillet::urlcache
