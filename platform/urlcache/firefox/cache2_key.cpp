/*
 * Reads cache keys from left to right, a tag letter and then its value, until the ':' that opens
 * the address. cache2KeyAddress() merely skips the values and returns a view, so the key must
 * outlive its result. cache2KeyPartitionSite() collects each value with tagValue() and turns the
 * partition key it finds into a site string of its own.
 */
#include "cache2_key.h"

#include <QByteArray>

namespace quillet::urlcache::firefox {

std::optional<std::string_view> cache2KeyAddress(std::string_view key)
{
    std::size_t pos = 0;
    while (pos < key.size()) {
        if (key[pos++] == ':')
            return pos < key.size() ? std::optional(key.substr(pos)) : std::nullopt;
        // Skip the tag's value: up to the next single ','; ",," stands for ','.
        for (;;) {
            const std::size_t comma = key.find(',', pos);
            if (comma == std::string_view::npos)
                return std::nullopt;
            // In "x,,y," the comma at 1 is doubled, so the search resumes at 3 and the value ends
            // with the comma at 4.
            pos = comma + 1;
            if (pos < key.size() && key[pos] == ',')
                ++pos;
            else
                break;
        }
    }
    return std::nullopt;
}

namespace {

// The value of the tag that starts at `pos` (after its letter), ",," read as ','.
std::string tagValue(std::string_view key, std::size_t &pos)
{
    // `pos` is left after the closing comma, on the next tag: "b,,c,d" read from 0 gives "b,c" and
    // leaves `pos` at 5. The end of the key also ends a value.
    std::string value;
    while (pos < key.size()) {
        const char c = key[pos++];
        if (c != ',') {
            value.push_back(c);
            continue;
        }
        if (pos < key.size() && key[pos] == ',') {
            value.push_back(',');
            ++pos;
            continue;
        }
        break;
    }
    return value;
}

std::string percentDecoded(std::string_view text)
{
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// "(scheme,host[,port][,...])" as "scheme://host[:port]".
std::string siteOfPartitionKey(std::string_view value)
{
    if (value.size() < 2 || value.front() != '(' || value.back() != ')')
        return {};
    value = value.substr(1, value.size() - 2);
    const std::size_t first = value.find(',');
    if (first == std::string_view::npos || first == 0)
        return {};
    const std::string_view scheme = value.substr(0, first);
    std::string_view rest = value.substr(first + 1);
    const std::size_t second = rest.find(',');
    const std::string_view host = rest.substr(0, second);
    if (host.empty())
        return {};
    std::string site;
    site.append(scheme).append("://").append(host);
    if (second != std::string_view::npos) {
        std::string_view port = rest.substr(second + 1);
        port = port.substr(0, port.find(','));
        if (!port.empty() && port.find_first_not_of("0123456789") == std::string_view::npos)
            site.append(1, ':').append(port);
    }
    return site;
}

} // namespace

std::string cache2KeyPartitionSite(std::string_view key)
{
    constexpr std::string_view kPartitionKey = "partitionKey=";
    std::size_t pos = 0;
    while (pos < key.size() && key[pos] != ':') {
        const char tag = key[pos++];
        // Values of other tags are read as well, since that is what moves `pos` to the next tag.
        const std::string value = tagValue(key, pos);
        if (tag != 'O')
            continue;
        // Origin attributes: "^name=value&name=value".
        std::string_view attributes(value);
        if (attributes.starts_with('^'))
            attributes.remove_prefix(1);
        while (!attributes.empty()) {
            const std::size_t amp = attributes.find('&');
            const std::string_view attribute = attributes.substr(0, amp);
            // Decoding waits until the attributes are split, so an encoded '&' (%26) inside the
            // value does not cut it short.
            if (attribute.starts_with(kPartitionKey))
                return siteOfPartitionKey(percentDecoded(attribute.substr(kPartitionKey.size())));
            attributes = amp == std::string_view::npos ? std::string_view() : attributes.substr(amp + 1);
        }
    }
    return {};
}

} // namespace quillet::urlcache::firefox
