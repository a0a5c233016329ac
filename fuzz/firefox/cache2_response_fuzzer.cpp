// Fuzzes the stored-response reader of cache2 on whole entry files: the
// metadata read from the end, then the body before it written out with its
// codings undone, as saving an entry would.

#include "../content_check.h"

#include <urlcache/firefox/cache2_file.h>
#include <urlcache/firefox/cache2_response.h>
#include <urlcache/kit/byte_source.h>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace quillet::urlcache;
using namespace quillet::urlcache::firefox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto file = std::make_unique<MemoryByteSource>(std::span(data, size));
    Cache2FileReader reader;
    const Result<const Cache2Entry *, Cache2Error> entry = reader.readFrom(*file);
    if (!entry)
        return 0;
    ResponseLayout layout = cache2ResponseLayout(**entry);
    StoredResponse response;
    response.head = std::move(layout.head);
    response.pieces = std::move(layout.pieces);
    response.bodyFile = std::move(file);
    quillet::fuzz::checkContent(response);
    return 0;
}
