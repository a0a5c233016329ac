#pragma once
// The hash Firefox keeps beside every address in places.sqlite (url_hash of
// moz_places) and favicons.sqlite (page_url_hash). Only those columns are
// indexed, never the address itself, so a look-up by address goes through
// its hash, as Firefox's own do.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillet::urlcache::firefox {

// The 48-bit hash of an address: the low 32 bits hash the address (its first
// 1500 bytes), the 16 above them its scheme when a ':' comes within the first
// 50 bytes.
std::int64_t placesUrlHash(std::string_view url);

// The hashes under which Firefox may have filed `url`: one, or two for an
// address with bytes beyond ASCII, which some builds hash as signed characters.
std::vector<std::int64_t> placesUrlHashes(std::string_view url);

} // namespace quillet::urlcache::firefox
