#pragma once
// The stored response of a simple-cache entry: the head from the response
// info of stream 0, the body from stream 1 of `<hash>_0`, or, for an entry
// kept in byte ranges, the ranges of `<hash>_s` with the holes between them.

#include "simple_entry.h"
#include <urlcache/content/stored_response.h>
#include <urlcache/kit/byte_source.h>

namespace quillet::urlcache::chromium {

using SimpleResponseResult = Result<ResponseLayout, SimpleEntryError>;

// Reads the entry file's key, head and the place of stream 1. `key` receives the entry's key.
SimpleResponseResult readSimpleResponse(const ByteSource &entryFile, std::string &key);

// The ranges of a sparse file whose key must be `key`, in resource order;
// ranges that overlap are damage.
SimpleFileResult readSimpleSparseRanges(
    const ByteSource &sparseFile, const std::string &key, std::vector<BodyPiece> &ranges);

} // namespace quillet::urlcache::chromium
