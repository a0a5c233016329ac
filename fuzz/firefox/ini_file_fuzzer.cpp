// Fuzzes the reader of Firefox's profiles.ini and installs.ini: sections, keys
// and values, with what the profile finder asks of each section.

#include <urlcache/firefox/ini_file.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace quillet::urlcache::firefox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::size_t values = 0;
    for (const IniSection &section : parseIni(text)) {
        // A section name and a key are parts of one line of the input.
        if (section.name.find('\n') != std::string::npos || section.name.size() > size)
            __builtin_trap();
        for (const auto &[key, value] : section.values) {
            if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos)
                __builtin_trap();
            if (!section.has(key) || key.size() + value.size() >= size)
                __builtin_trap();
            ++values;
        }
        (void)section.value("Path");
        (void)section.value("IsRelative", "1");
    }
    // Each value takes at least "k=" and a line of its own.
    if (values > size / 2 + 1)
        __builtin_trap();
    return 0;
}
