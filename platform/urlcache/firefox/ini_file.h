#pragma once
// Reads Firefox's profiles.ini the way Firefox does: "[Section]" headers and
// "key=value" lines, values verbatim. QSettings is not used because it splits
// values at commas and decodes escapes, which would change profile paths.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet::urlcache::firefox {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;

    // The value of `key` (keys compare exactly), or `fallback`.
    std::string value(std::string_view key, std::string_view fallback = {}) const;
    bool has(std::string_view key) const;
};

std::vector<IniSection> parseIni(std::string_view text);

} // namespace quillet::urlcache::firefox
