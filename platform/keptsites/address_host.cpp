#include "address_host.h"

namespace quillet::keptsites {

namespace {

constexpr std::string_view kCookiePrefix = "Cookie:";
constexpr std::string_view kVisitedPrefix = "Visited: ";

bool isSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-'
        || c == '.' || c == ':';
}

// A cookie's host follows the '@' after its name and ends where its path
// starts. A name may hold '@' itself, so the last '@' before the path counts.
std::string_view hostOfCookie(std::string_view rest)
{
    const std::size_t at = rest.find('@');
    if (at == std::string_view::npos)
        return {};
    const std::size_t slash = rest.find('/', at);
    const std::string_view upToPath = rest.substr(0, slash);
    std::string_view host = upToPath.substr(upToPath.rfind('@') + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

std::string_view withoutBrackets(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

} // namespace

std::vector<std::string_view> cookieHostReadings(std::string_view address)
{
    std::vector<std::string_view> hosts;
    if (!address.starts_with(kCookiePrefix))
        return hosts;
    const std::string_view rest = address.substr(kCookiePrefix.size());
    // A host holds neither '@' nor '/', and the path starts with '/'.
    for (std::size_t at = rest.find('@'); at != std::string_view::npos; at = rest.find('@', at + 1)) {
        const std::size_t slash = rest.find('/', at + 1);
        if (slash == std::string_view::npos)
            break;
        const std::string_view host = rest.substr(at + 1, slash - at - 1);
        if (host.find('@') == std::string_view::npos)
            hosts.push_back(withoutBrackets(host));
    }
    return hosts;
}

std::string_view hostOfUrl(std::string_view url)
{
    // The authority follows the first "://"; what comes before it must look
    // like a scheme ("https", or "blob:https" for an address inside another).
    const std::size_t separator = url.find("://");
    if (separator == std::string_view::npos || separator == 0)
        return {};
    for (std::size_t i = 0; i < separator; ++i) {
        if (!isSchemeCharacter(url[i]))
            return {};
    }
    std::string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::string_view hostOfAddress(std::string_view address)
{
    if (address.starts_with(kCookiePrefix))
        return hostOfCookie(address.substr(kCookiePrefix.size()));
    if (address.starts_with(kVisitedPrefix))
        return hostOfUrl(address.substr(kVisitedPrefix.size()));
    return hostOfUrl(address);
}

} // namespace quillet::keptsites
