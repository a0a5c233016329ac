// Fuzzes the stored-response reader of WebKit records on whole record files,
// and writes the inline body of whatever it accepts, as saving an entry would.

#include "../content_check.h"

#include <urlcache/kit/byte_source.h>
#include <urlcache/webkit/network_cache_response.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace quillet::urlcache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto file = std::make_unique<MemoryByteSource>(std::span(data, size));
    webkit::NetworkCacheRecord record;
    std::vector<std::uint8_t> scratch;
    Result<webkit::RecordResponse, webkit::RecordError> read = webkit::readRecordResponse(*file, record, scratch);
    if (!read || read->bodyInBlob)
        return 0;
    StoredResponse response;
    response.head = std::move(read->layout.head);
    response.pieces = std::move(read->layout.pieces);
    response.decodedByBrowser = true;
    response.bodyFile = std::move(file);
    quillet::fuzz::checkContent(response);
    return 0;
}
