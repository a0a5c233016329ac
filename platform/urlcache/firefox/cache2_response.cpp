#include "cache2_response.h"

namespace quillet::urlcache::firefox {

ResponseLayout cache2ResponseLayout(const Cache2Entry &entry)
{
    ResponseLayout layout;
    if (const std::optional<std::string_view> head = entry.element("response-head"))
        layout.head.assign(*head);
    // The data size was checked against the metadata's place when the entry
    // was read, and the body size is never more than it.
    if (const std::uint64_t size = entry.bodySize(); size > 0)
        layout.pieces.push_back({ 0, 0, size });
    return layout;
}

} // namespace quillet::urlcache::firefox
