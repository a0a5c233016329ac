#pragma once
// The stored response of a cache2 entry: the head from its "response-head"
// element, the body from the start of the file (the data before the
// metadata, without alternative data kept after it).

#include "cache2_entry.h"
#include <urlcache/content/stored_response.h>

namespace quillet::urlcache::firefox {

ResponseLayout cache2ResponseLayout(const Cache2Entry &entry);

} // namespace quillet::urlcache::firefox
