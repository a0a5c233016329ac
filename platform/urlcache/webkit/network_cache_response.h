#pragma once
// The stored response of a WebKit network cache record: the head from the
// record's header, the body inline after it or in the record's blob file.
// WebKit keeps the body as its network layer handed it over, with the
// content codings already undone.

#include "network_cache_record.h"
#include <urlcache/content/stored_response.h>

namespace quillet::urlcache::webkit {

struct RecordResponse {
    ResponseLayout layout; // pieces of the record file, or of the blob when bodyInBlob
    bool bodyInBlob = false;
    std::uint64_t bodySize = 0;
};

// Reads `file` as readNetworkCacheRecord does and places the body: inline,
// the last bodySize bytes of the record (checked there); in the blob
// otherwise, whose size the caller checks against bodySize.
Result<RecordResponse, RecordError> readRecordResponse(
    const ByteSource &file, NetworkCacheRecord &record, std::vector<std::uint8_t> &scratch);

} // namespace quillet::urlcache::webkit
