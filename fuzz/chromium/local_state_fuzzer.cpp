// Fuzzes the reader of a Chromium-family browser's `Local State`: the JSON
// parse and the walk to `profile.info_cache`. Its answers are then put through
// the same check the profile finder makes, which must hold for any name.

#include <urlcache/chromium/local_state.h>
#include <urlcache/kit/safe_delete.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view json(reinterpret_cast<const char *>(data), size);
    for (const std::string &name : profileNamesFromLocalState(json)) {
        if (isPlainFileName(name) && (name.find('/') != std::string::npos || name == ".."))
            __builtin_trap();
    }
    return 0;
}
