#include "network_cache_response.h"

#include <urlcache/kit/http_response_head.h>

namespace quillet::urlcache::webkit {

Result<RecordResponse, RecordError> readRecordResponse(
    const ByteSource &file, NetworkCacheRecord &record, std::vector<std::uint8_t> &scratch)
{
    if (RecordResult read = readNetworkCacheRecord(file, record, scratch); !read)
        return read.failure();
    // The head says how the body was sent: without it the content is not saved.
    if (record.headerSize > kMaxResponseHeadSize)
        return RecordError::HeadTooLarge;
    RecordResponse response;
    response.layout.head = record.responseHead;
    response.bodyInBlob = !record.isBodyInline;
    response.bodySize = record.bodySize;
    if (record.bodySize == 0)
        return response;
    // readNetworkCacheRecord checked that an inline body ends the file exactly.
    const std::uint64_t offset = record.isBodyInline ? file.size() - record.bodySize : 0;
    response.layout.pieces.push_back({ offset, 0, record.bodySize });
    return response;
}

} // namespace quillet::urlcache::webkit
