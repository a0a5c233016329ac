// Feeds arbitrary bytes to the simple-cache index parser twice: as they are,
// and with the header's size and CRC made right, so that the fuzzer gets past
// the checksum into the entries and the counts.

#include <urlcache/chromium/simple_crc.h>
#include <urlcache/chromium/simple_index.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    parseSimpleIndex(std::span(data, size));
    if (size < 8)
        return 0;
    std::vector<std::uint8_t> fixed(data, data + size);
    const auto payloadSize = static_cast<std::uint32_t>(size - 8);
    const std::uint32_t crc = simpleCrc32Of(std::span(fixed).subspan(8, payloadSize));
    for (int i = 0; i < 4; ++i) {
        fixed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(payloadSize >> (8 * i));
        fixed[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    if (const auto index = parseSimpleIndex(fixed)) {
        for (const SimpleIndexEntry &entry : index->entries()) {
            if (index->find(entry.hash) == nullptr)
                __builtin_trap(); // every entry read must be found again
        }
    }
    return 0;
}
