#pragma once
// The host an entry's address names. The store shows three kinds of address:
//   Cookie:<name>@<host><path>   a cookie; a domain cookie's host starts with a dot
//   Visited: <url>               a visited address
//   <url>                        cached content
// The host comes back as it is written there: any case, a cookie domain's
// leading dot, IPv6 brackets removed, port and user information left out.

#include <string_view>

namespace quillet::keptsites {

// Empty when the address names no host (a file: or data: address, say).
std::string_view hostOfAddress(std::string_view address);

// The host part of a URL's authority: "user@[::1]:8080" gives "::1".
std::string_view hostOfUrl(std::string_view url);

} // namespace quillet::keptsites
