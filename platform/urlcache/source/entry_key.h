#pragma once
// An entry's own key in its store, beside its address. A store may hold one
// address several times: Firefox keys a cookie by its name, host, path and
// origin attributes (container, private browsing, first-party domain,
// partition), Chromium by its host, partition site, name, path and source
// scheme and port. The key names the columns of the store's unique index but
// the name and path, with their values, so that a listed row deletes exactly
// its own row (the host is among them: the address shows it, but an address
// whose cookie name holds '@' and '/' can be read with more than one host):
//
//   host=.example.com&originAttributes=%5EuserContextId%3D2
//   host_key=example.com&top_frame_site_key=https%3A%2F%2Fexample.com&has_cross_site_ancestor=1&source_scheme=2&source_port=443
//
// Pairs are joined by '&'; a value is percent-encoded (every byte but letters,
// digits and "-._~"), so the key is plain ASCII in any code page. A column
// whose value is NULL is written without '='. An empty key means the address
// alone names the entry in its store (cached content by its file, visited
// addresses, and cookies of schemas without such columns).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

struct EntryKeyColumn {
    std::string column;
    std::optional<std::string> value; // none for NULL
    bool operator==(const EntryKeyColumn &) const = default;
};

// Appends one column and its value (none for NULL) to `key`.
void appendEntryKeyColumn(std::string &key, std::string_view column, std::optional<std::string_view> value);

// The columns of `key` in their order; none when it is not one that
// appendEntryKeyColumn writes (a column name that is empty or not plain, or
// an escape that is cut short).
std::optional<std::vector<EntryKeyColumn>> parseEntryKey(std::string_view key);

// The value of `column` in `key`; none when the key does not name it, or
// names it with NULL.
std::optional<std::string> entryKeyValue(std::string_view key, std::string_view column);

// The byte that the percent escape at `at` of `text` stands for ("%3D" or
// "%3d": '='); none when no whole escape starts there.
std::optional<char> percentEscapeAt(std::string_view text, std::size_t at);

} // namespace quillet::urlcache
