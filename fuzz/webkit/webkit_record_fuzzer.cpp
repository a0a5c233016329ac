// Fuzzes the WebKit network cache record reader on whole record files: the
// metadata with its key, the size checks, then the encoded response and the
// times a listing takes from it.

#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/webkit/network_cache_record.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quillet::urlcache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MemoryByteSource file(std::span(data, size));
    webkit::NetworkCacheRecord record;
    std::vector<std::uint8_t> scratch;
    if (!webkit::readNetworkCacheRecord(file, record, scratch))
        return 0;
    // Whatever the file claims, the sizes it was accepted with add up to it.
    const std::uint64_t body = record.isBodyInline ? record.bodySize : 0;
    if (record.headerSize > size || body > size - record.headerSize)
        __builtin_trap();
    const std::int64_t stored = record.timeStampMicros();
    (void)HttpResponseHead::timesOf(record.responseHead, stored);
    (void)webkit::isHexNameOf(webkit::hexName(record.keyHash), record.keyHash);
    return 0;
}
