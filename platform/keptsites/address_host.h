#pragma once
// The host an entry's address names. The store shows three kinds of address:
//   Cookie:<name>@<host><path>   a cookie; a domain cookie's host starts with a dot
//   Visited: <url>               a visited address
//   <url>                        cached content
// The host comes back as it is written there: any case, a cookie domain's
// leading dot, IPv6 brackets removed, port and user information left out.

#include <string_view>
#include <vector>

namespace quillet::keptsites {

// Empty when the address names no host (a file: or data: address, say).
std::string_view hostOfAddress(std::string_view address);

// The host part of a URL's authority: "user@[::1]:8080" gives "::1".
std::string_view hostOfUrl(std::string_view url);

// Every host a cookie's address can be read with; empty when `address` is
// no cookie's. A name may hold '@' and '/', and a path '@', so
// "Cookie:x@a.test/y@b.test/" is a cookie of a.test or one of b.test: the
// text alone cannot say which, and a decision about the cookie's site must
// hold for every reading.
std::vector<std::string_view> cookieHostReadings(std::string_view address);

} // namespace quillet::keptsites
