#pragma once
// Addresses whose stored bytes cannot be shown as they are. A cookie name (or
// host, or path) may hold a NUL, which would cut the shown text short, or
// bytes that are not UTF-8, which would show as U+FFFD and then name a
// different row whose name really holds U+FFFD. Such bytes are listed as
// "\xHH", and a backslash itself as "\\", so that every listed address names
// its own row and no other; a deletion turns the address back into bytes.
// Text that is valid UTF-8 without a backslash or NUL is listed unchanged.

#include <optional>
#include <string>
#include <string_view>

namespace quillet::urlcache {

// Appends the shown form of `bytes` to `out`.
void appendEscapedAddress(std::string_view bytes, std::string &out);
std::string escapeAddress(std::string_view bytes);

// The stored bytes an address shown by appendEscapedAddress stands for; none
// when it holds a backslash that starts no escape (no listed address does).
std::optional<std::string> unescapeAddress(std::string_view shown);

} // namespace quillet::urlcache
