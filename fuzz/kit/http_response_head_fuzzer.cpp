// Feeds arbitrary bytes to the response-head parser and asks it every
// question a listing asks, plus the date parser on the whole input.

#include <urlcache/kit/http_response_head.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace quillet::urlcache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const HttpResponseHead head(text);
    volatile std::int64_t sink = head.statusCode();
    sink = sink + head.date().value_or(0) + head.lastModified().value_or(0) + head.maxAge().value_or(0);
    sink = sink + head.expiry(13441779703007220LL).value_or(0);
    for (std::size_t i = 0; i < head.headerCount(); ++i)
        sink = sink + static_cast<std::int64_t>(head.headerName(i).size() + head.headerValue(i).size());
    if (const auto joined = head.header("cache-control"))
        sink = sink + static_cast<std::int64_t>(joined->size());
    sink = sink + parseHttpDate(text).value_or(0);
    // The one-pass reader a listing uses must agree with the object.
    const auto times = HttpResponseHead::timesOf(text, 13441779703007220LL);
    if (times.expiry != head.expiry(13441779703007220LL) || times.lastModified != head.lastModified())
        __builtin_trap();
    (void)sink;
    return 0;
}
