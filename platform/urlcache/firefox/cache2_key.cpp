#include "cache2_key.h"

namespace quillet::urlcache::firefox {

std::optional<std::string_view> cache2KeyAddress(std::string_view key)
{
    std::size_t pos = 0;
    while (pos < key.size()) {
        if (key[pos++] == ':')
            return pos < key.size() ? std::optional(key.substr(pos)) : std::nullopt;
        // Skip the tag's value: up to the next single ','; ",," stands for ','.
        for (;;) {
            const std::size_t comma = key.find(',', pos);
            if (comma == std::string_view::npos)
                return std::nullopt;
            pos = comma + 1;
            if (pos < key.size() && key[pos] == ',')
                ++pos;
            else
                break;
        }
    }
    return std::nullopt;
}

} // namespace quillet::urlcache::firefox
