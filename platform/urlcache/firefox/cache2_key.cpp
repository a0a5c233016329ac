#include "cache2_key.h"

namespace quillet::urlcache::firefox {

std::optional<Cache2Key> parseCache2Key(std::string_view key)
{
    Cache2Key parsed;
    std::size_t pos = 0;
    while (pos < key.size()) {
        const char tag = key[pos++];
        if (tag == ':') {
            if (pos == key.size())
                return std::nullopt;
            parsed.url.assign(key.substr(pos));
            return parsed;
        }
        // The tag's value runs up to the next single ','; ",," stands for ','.
        // Only the values kept below are built.
        const bool keep = tag == 'O' || tag == '~';
        std::string value;
        bool ended = false;
        while (pos < key.size()) {
            const std::size_t comma = key.find(',', pos);
            if (comma == std::string_view::npos) {
                pos = key.size();
                break;
            }
            if (keep)
                value.append(key.substr(pos, comma - pos));
            pos = comma + 1;
            if (pos < key.size() && key[pos] == ',') {
                if (keep)
                    value.push_back(',');
                ++pos;
            } else {
                ended = true;
                break;
            }
        }
        if (!ended)
            return std::nullopt;
        switch (tag) {
        case 'O':
            parsed.originSuffix = std::move(value);
            break;
        case '~':
            parsed.idExtension = std::move(value);
            break;
        case 'a':
            parsed.anonymous = true;
            break;
        case 'p':
            parsed.privateBrowsing = true;
            break;
        default:
            // 'b', 'i<n>' (legacy) and tags newer than this reader carry nothing we show.
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> cache2KeyAddress(std::string_view key)
{
    std::size_t pos = 0;
    while (pos < key.size()) {
        if (key[pos++] == ':')
            return pos < key.size() ? std::optional(key.substr(pos)) : std::nullopt;
        // Skip the tag's value: up to the next single ','.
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
