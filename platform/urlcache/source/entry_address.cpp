#include "entry_address.h"

#include "address_escape.h"

#include <algorithm>

namespace quillet::urlcache {

AddressKind addressKind(std::string_view address)
{
    if (address.starts_with(kCookieAddressPrefix))
        return AddressKind::Cookie;
    if (address.starts_with(kVisitedAddressPrefix))
        return AddressKind::Visited;
    return AddressKind::CachedUrl;
}

void formatCookieAddress(std::string &address, std::string_view name, std::string_view host, std::string_view path)
{
    // Bytes that cannot be shown as they are (NUL, not UTF-8) are listed escaped,
    // so the address names this row and no other; parsing turns them back.
    address.reserve(kCookieAddressPrefix.size() + name.size() + 1 + host.size() + path.size());
    address.assign(kCookieAddressPrefix);
    appendEscapedAddress(name, address);
    address.append(1, '@');
    appendEscapedAddress(host, address);
    appendEscapedAddress(path, address);
}

void formatVisitedAddress(std::string &address, std::string_view url)
{
    // Escaped as cookie addresses are: a URL holding a NUL or bytes that are
    // not UTF-8 names its own row and no other.
    address.reserve(kVisitedAddressPrefix.size() + url.size());
    address.assign(kVisitedAddressPrefix);
    appendEscapedAddress(url, address);
}

std::vector<CookieAddress> parseCookieAddress(std::string_view address)
{
    std::vector<CookieAddress> readings;
    if (!address.starts_with(kCookieAddressPrefix))
        return readings;
    // The listed address shows some bytes escaped; the row holds the bytes.
    const std::optional<std::string> stored = unescapeAddress(address.substr(kCookieAddressPrefix.size()));
    if (!stored)
        return readings;
    const std::string_view rest = *stored;
    for (std::size_t at = rest.find('@'); at != std::string_view::npos; at = rest.find('@', at + 1)) {
        const std::size_t hostStart = at + 1;
        const std::size_t pathStart = std::min(rest.find('/', hostStart), rest.size());
        const std::string_view host = rest.substr(hostStart, pathStart - hostStart);
        if (host.find('@') != std::string_view::npos)
            continue; // this '@' belongs to the name
        readings.push_back({ std::string(rest.substr(0, at)), std::string(host), std::string(rest.substr(pathStart)) });
    }
    return readings;
}

std::optional<std::string> visitedUrlOf(std::string_view address)
{
    if (!address.starts_with(kVisitedAddressPrefix))
        return std::nullopt;
    return unescapeAddress(address.substr(kVisitedAddressPrefix.size()));
}

} // namespace quillet::urlcache
