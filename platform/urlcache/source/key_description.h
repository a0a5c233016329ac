#pragma once
// What an entry's key (entry_key.h) tells the user about where the entry
// belongs: the top-level site it is partitioned under, the Firefox container
// it lives in, private browsing, and Firefox's other origin attributes.
// Columns that only tell copies apart by their source (Chromium's scheme and
// port) are left out: every cookie has them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

struct KeyDescription {
    // The cookie's own host as its store keeps it (".example.com"); empty
    // when the key does not name it. The address shows it already.
    std::string host;
    // The top-level site as a URL ("https://example.com", with ":port" when
    // Firefox kept one); empty when the entry is not partitioned.
    std::string partition;
    std::optional<std::uint32_t> container; // Firefox's userContextId, when not 0
    bool privateBrowsing = false;
    // Further attributes as "name=value" (Firefox's first-party domain and others).
    std::vector<std::string> others;

    bool isEmpty() const { return partition.empty() && !container && !privateBrowsing && others.empty(); }
};

KeyDescription describeEntryKey(std::string_view key);

// The usual English names of Firefox's built-in containers (1 to 4), else none.
std::optional<std::string_view> builtInContainerName(std::uint32_t id);

} // namespace quillet::urlcache
