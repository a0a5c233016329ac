// Fuzzes the content decoders: the first byte picks the Content-Encoding
// (one coding, two in a row, or one this reader does not know), the rest is
// the stored body. Damaged data must end in a message, and no body may
// decode past its cap.

#include "../content_check.h"

#include <urlcache/kit/byte_source.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace quillet::urlcache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::array<const char *, 8> kEncodings
        = { "gzip", "deflate", "br", "zstd", "gzip, br", "zstd, deflate", "compress", "identity" };
    StoredResponse response;
    response.head = std::string("HTTP/1.1 200 OK\r\nContent-Encoding: ") + kEncodings[data[0] % kEncodings.size()];
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    response.bodyFile = std::make_unique<MemoryByteSource>(body);
    if (!body.empty())
        response.pieces.push_back({ 0, 0, body.size() });
    quillet::fuzz::checkContent(response);
    return 0;
}
