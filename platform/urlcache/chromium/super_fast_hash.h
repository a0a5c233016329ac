#pragma once
// The 32-bit hash Chromium stores in a simple-cache file header to check the
// key (Paul Hsieh's SuperFastHash, Chromium's PersistentHash). Hand-written:
// no library we use offers it.

#include <cstdint>
#include <string_view>

namespace quillet::urlcache::chromium {

std::uint32_t superFastHash(std::string_view data);

} // namespace quillet::urlcache::chromium
