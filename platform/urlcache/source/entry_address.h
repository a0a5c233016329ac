#pragma once
// The addresses entries are listed and deleted under. A cookie is
// "Cookie:<name>@<host><path>", a visited page "Visited: <url>", and every
// other address is the URL of a cached response. The kind of an address
// decides which sources can hold it, so a deletion asks only those.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

inline constexpr std::string_view kCookieAddressPrefix = "Cookie:";
inline constexpr std::string_view kVisitedAddressPrefix = "Visited: ";

enum class AddressKind {
    CachedUrl, // a cached response
    Cookie, // a cookie row
    Visited, // a visited page of the history
};

AddressKind addressKind(std::string_view address);

// The columns a cookie address names.
struct CookieAddress {
    std::string name;
    std::string host;
    std::string path;
    bool operator==(const CookieAddress &) const = default;
};

// Writes the address of a cookie into `address`, reusing its buffer.
void formatCookieAddress(std::string &address, std::string_view name, std::string_view host, std::string_view path);
// Writes the address of a visited page into `address`, reusing its buffer.
void formatVisitedAddress(std::string &address, std::string_view url);

// The readings of a cookie address that a browser could have stored: a host
// holds neither '@' nor '/', and a path is empty or starts with '/'. A name
// may hold both, so "Cookie:a@b@c/" is read as name "a@b", host "c", path "/".
// Usually there is one reading; a name with '@' and '/' in it can give more,
// and every one of them is a different row. Empty for anything that is not a
// cookie address.
std::vector<CookieAddress> parseCookieAddress(std::string_view address);

// The stored URL a "Visited: " address stands for (its escapes turned back
// into bytes); none for anything else.
std::optional<std::string> visitedUrlOf(std::string_view address);

} // namespace quillet::urlcache
