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
        std::string value;
        bool ended = false;
        while (pos < key.size()) {
            const char c = key[pos++];
            if (c != ',') {
                value.push_back(c);
            } else if (pos < key.size() && key[pos] == ',') {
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

} // namespace quillet::urlcache::firefox
