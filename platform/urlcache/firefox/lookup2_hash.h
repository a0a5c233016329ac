#pragma once
// Bob Jenkins' lookup2 hash with initial value 0, as Firefox's disk cache uses
// it for the metadata block, the data chunks and its index files. Written here
// because no library we use offers this old variant.

#include <cstdint>
#include <span>

namespace quillet::urlcache::firefox {

std::uint32_t lookup2Hash(std::span<const std::uint8_t> bytes);

} // namespace quillet::urlcache::firefox
