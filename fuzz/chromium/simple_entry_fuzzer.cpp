// Feeds arbitrary bytes to the simple-cache entry and sparse-file parsers as
// a whole file, and whatever they accept on to the response-info, cache-key
// and response-head readers, as a listing would.

#include <urlcache/chromium/cache_key.h>
#include <urlcache/chromium/response_info_pickle.h>
#include <urlcache/chromium/simple_entry.h>
#include <urlcache/chromium/simple_sparse.h>
#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/http_response_head.h>

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MemoryByteSource file(std::span(data, size));
    SimpleEntryFile entry;
    if (parseSimpleEntry(file, entry, true)) {
        volatile std::size_t sink = urlFromCacheKey(entry.key).size();
        const auto info = parseResponseInfo(
            std::span(reinterpret_cast<const std::uint8_t *>(entry.stream0.data()), entry.stream0.size()));
        if (info) {
            const HttpResponseHead head(info->rawHeaders);
            sink = sink + static_cast<std::size_t>(head.expiry(info->responseTime).value_or(0))
                + static_cast<std::size_t>(head.lastModified().value_or(0));
        }
        (void)sink;
    }
    SimpleSparseFile sparse;
    (void)parseSimpleSparse(file, sparse, true);
    return 0;
}
