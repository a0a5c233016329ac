/*
 * Turns an entry key into parts that can be shown: host, partition, container, private browsing
 * and other attributes. describeEntryKey() parses the key and picks columns by name; the origin
 * attributes go on to a second parser, since their value is itself a list of pairs with escapes of
 * its own. An empty or malformed key gives a description with nothing filled in.
 * builtInContainerName() stands apart and names a container by its number.
 */
#include "key_description.h"

#include "entry_key.h"

#include <charconv>

namespace quillet::urlcache {

namespace {

std::optional<std::uint32_t> number(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits that fit 32 bits: "443f" stops before its end, and an empty
    // text or too large a number sets the error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Firefox's partitionKey, "(scheme,host[,port][,f])": the top-level site as a
// URL; the trailing "f" marks a frame with a cross-site ancestor.
std::string partitionSite(std::string_view partitionKey)
{
    if (partitionKey.size() < 2 || partitionKey.front() != '(' || partitionKey.back() != ')')
        return std::string(partitionKey);
    std::string_view rest = partitionKey.substr(1, partitionKey.size() - 2);
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
        return std::string(partitionKey);
    std::string site = std::string(parts[0]) + "://" + std::string(parts[1]);
    if (parts.size() >= 3 && number(parts[2]))
        site += ":" + std::string(parts[2]);
    return site;
}

// A value of an origin-attributes suffix, its percent escapes undone
// (one that is cut short stays as it is).
std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::optional<char> escaped = percentEscapeAt(text, i)) {
            out += *escaped;
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Firefox's origin-attributes suffix: "^name=value&name=value", values percent-encoded.
void describeOriginAttributes(std::string_view suffix, KeyDescription &description)
{
    if (suffix.starts_with('^'))
        suffix.remove_prefix(1);
    while (!suffix.empty()) {
        const std::size_t end = suffix.find('&');
        const std::string_view pair = suffix.substr(0, end);
        suffix = end == std::string_view::npos ? std::string_view() : suffix.substr(end + 1);
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        // The key's own escapes are already undone; these are the suffix's, undone only after the
        // split so that an escaped '&' or '=' stays in its value.
        const std::string value = equals == std::string_view::npos ? std::string() : unescaped(pair.substr(equals + 1));
        if (name == "partitionKey" && !value.empty()) {
            description.partition = partitionSite(value);
        } else if (name == "userContextId" && number(value)) {
            // Context 0 leaves the container unset, and since this branch has taken it, it is not
            // listed among the others either.
            if (*number(value) != 0)
                description.container = number(value);
        } else if (name == "privateBrowsingId" && number(value)) {
            description.privateBrowsing = *number(value) != 0;
        } else if (!name.empty()) {
            description.others.push_back(std::string(name) + "=" + value);
        }
    }
}

} // namespace

KeyDescription describeEntryKey(std::string_view key)
{
    KeyDescription description;
    if (key.empty())
        return description;
    const std::optional<std::vector<EntryKeyColumn>> columns = parseEntryKey(key);
    if (!columns)
        return description;
    for (const EntryKeyColumn &column : *columns) {
        // NULL columns carry nothing to describe, and the branches below read the value without
        // checking it.
        if (!column.value)
            continue;
        if (column.column == "originAttributes")
            describeOriginAttributes(*column.value, description);
        else if (column.column == "top_frame_site_key")
            description.partition = *column.value;
        else if (column.column == "host" || column.column == "host_key")
            description.host = *column.value;
    }
    return description;
}

std::optional<std::string_view> builtInContainerName(std::uint32_t id)
{
    static constexpr std::string_view kNames[] = { "Personal", "Work", "Banking", "Shopping" };
    // Ids count from 1: 1 gives "Personal" and 4 "Shopping", while 0 and 5 give none.
    if (id < 1 || id > std::size(kNames))
        return std::nullopt;
    return kNames[id - 1];
}

} // namespace quillet::urlcache
