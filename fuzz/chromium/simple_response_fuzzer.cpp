// Feeds arbitrary bytes to the stored-response reader of the simple cache,
// as an entry file and as a sparse file, and writes the content of whatever
// it accepts, as saving an entry would.

#include "../content_check.h"

#include <urlcache/chromium/simple_response.h>
#include <urlcache/chromium/simple_sparse.h>
#include <urlcache/kit/byte_source.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string key;
    auto file = std::make_unique<MemoryByteSource>(std::span(data, size));
    if (SimpleResponseResult layout = readSimpleResponse(*file, key)) {
        StoredResponse response;
        response.head = std::move(layout->head);
        response.pieces = std::move(layout->pieces);
        response.truncated = layout->truncated;
        response.bodyFile = std::move(file);
        quillet::fuzz::checkContent(response);
        return 0;
    }
    // As a sparse file: its own key is the one it must carry.
    std::string sparseKey;
    if (!readSimpleFileHeader(*file, kSimpleSparseVersion, 0, sparseKey))
        return 0;
    StoredResponse response;
    if (!readSimpleSparseRanges(*file, sparseKey, response.pieces))
        return 0;
    response.head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-0/1000";
    response.ranged = true;
    response.bodyFile = std::move(file);
    quillet::fuzz::checkContent(response);
    return 0;
}
