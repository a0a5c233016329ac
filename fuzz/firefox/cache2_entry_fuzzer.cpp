// Fuzzes the Firefox cache entry parser on whole entry files: trailer, chunk
// hashes, header, key, elements, then the key's tags and the elements.
//
// Random input rarely carries a valid metadata hash, which the parser checks
// last. So that the code behind that check is reached too, an input refused
// only for its hash is parsed a second time with the hash put right.

#include <urlcache/firefox/cache2_entry.h>
#include <urlcache/firefox/cache2_key.h>
#include <urlcache/firefox/lookup2_hash.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace quillet::urlcache::firefox;

void use(const Cache2Entry &entry)
{
    (void)entry.bodySize();
    (void)entry.element("response-head");
    (void)entry.element("alt-data");
    if (const auto address = cache2KeyAddress(entry.key))
        (void)address->size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    if (const auto entry = parseCache2File(file)) {
        use(*entry);
        return 0;
    } else if (entry.failure().kind != Cache2Error::BadHash) {
        return 0;
    }
    const std::size_t tail = size < 8 ? size : 8;
    const auto layout = locateCache2Metadata(file.last(tail), size);
    if (!layout)
        __builtin_trap(); // located once already: it must locate again
    std::vector<std::uint8_t> fixed(data, data + size);
    const auto offset = static_cast<std::size_t>(layout->metadataOffset);
    const auto end = static_cast<std::size_t>(layout->metadataEnd);
    const std::uint32_t hash = lookup2Hash(std::span(fixed).subspan(offset + 4, end - offset - 4));
    for (int i = 0; i < 4; ++i)
        fixed[offset + std::size_t(i)] = static_cast<std::uint8_t>(hash >> (24 - 8 * i));
    const auto entry = parseCache2File(fixed);
    if (!entry)
        __builtin_trap(); // only the hash was wrong, and it is right now
    use(*entry);
    return 0;
}
