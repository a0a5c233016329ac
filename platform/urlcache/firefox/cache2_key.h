#pragma once
// The key of a Firefox cache entry: a list of tags, each ending in ',' (a ','
// inside a value is doubled), then ':' and the address verbatim, e.g.
//   O^partitionKey=%28http%2C127.0.0.1%29,a,:http://127.0.0.1:8080/app.js

#include <optional>
#include <string>
#include <string_view>

namespace quillet::urlcache::firefox {

struct Cache2Key {
    std::string url;          // the address after the tags
    std::string originSuffix; // value of the 'O' tag, e.g. "^userContextId=2"; empty when absent
    std::string idExtension;  // value of the '~' tag that tells variants of one address apart
    bool anonymous = false;   // 'a': loaded without credentials
    bool privateBrowsing = false; // 'p'
};

// Parses the key tag by tag, so a ':' inside a tag value is never taken for
// the start of the address. Returns nothing when the key ends before its ':'
// or the address is empty.
std::optional<Cache2Key> parseCache2Key(std::string_view key);

// Only the address, as a view into `key`; nothing where parseCache2Key gives nothing.
std::optional<std::string_view> cache2KeyAddress(std::string_view key);

} // namespace quillet::urlcache::firefox
