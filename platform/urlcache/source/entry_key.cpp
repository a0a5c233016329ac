/*
 * Writes and reads entry keys, text made of column names with percent-encoded values.
 * appendEntryKeyColumn() builds a key one column at a time, and parseEntryKey() splits it again
 * and decodes the values, refusing the whole key at the first malformed part it meets.
 * entryKeyValue() looks a column up through that parser, and percentEscapeAt() decodes a single
 * escape for it. NULL and an empty value stay apart both ways: no '=' against an '=' with nothing
 * after it.
 */
#include "entry_key.h"

namespace quillet::urlcache {

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// A column name as SQLite schemas of the browsers spell them.
bool isPlainColumn(std::string_view column)
{
    if (column.empty())
        return false;
    for (const char c : column) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'))
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const std::optional<char> escaped = percentEscapeAt(text, i);
        if (!escaped)
            return std::nullopt;
        out += *escaped;
        i += 2;
    }
    return out;
}

} // namespace

std::optional<char> percentEscapeAt(std::string_view text, std::size_t at)
{
    // An escape needs two more characters: for "%3D" at 0, 2 is below the size 3, and 3 * 16 + 13
    // gives 61, which is '='.
    if (at + 2 >= text.size() || text[at] != '%')
        return std::nullopt;
    const int high = hexValue(text[at + 1]);
    const int low = hexValue(text[at + 2]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

void appendEntryKeyColumn(std::string &key, std::string_view column, std::optional<std::string_view> value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!key.empty())
        key += '&';
    key += column;
    if (!value)
        return;
    key += '=';
    for (const char c : *value) {
        // A plain char may be negative, and its shift would then index before kHex; '/' is 0x2F
        // and becomes "%2F".
        const auto u = static_cast<unsigned char>(c);
        if (isUnreserved(u)) {
            key += c;
        } else {
            key += '%';
            key += kHex[u >> 4];
            key += kHex[u & 0xF];
        }
    }
}

std::optional<std::vector<EntryKeyColumn>> parseEntryKey(std::string_view key)
{
    std::vector<EntryKeyColumn> columns;
    while (!key.empty()) {
        // Split first, decode after: an '&' or '=' inside a value is still escaped here and cannot
        // be taken for a separator.
        const std::size_t end = key.find('&');
        const std::string_view pair = key.substr(0, end);
        key = end == std::string_view::npos ? std::string_view() : key.substr(end + 1);
        const std::size_t equals = pair.find('=');
        EntryKeyColumn column { std::string(pair.substr(0, equals)), std::nullopt };
        if (!isPlainColumn(column.column))
            return std::nullopt;
        if (equals != std::string_view::npos) {
            column.value = percentDecoded(pair.substr(equals + 1));
            if (!column.value)
                return std::nullopt;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

std::optional<std::string> entryKeyValue(std::string_view key, std::string_view column)
{
    // The whole key is parsed first, so one malformed column gives none even when the column asked
    // for is well formed.
    const std::optional<std::vector<EntryKeyColumn>> columns = parseEntryKey(key);
    if (!columns)
        return std::nullopt;
    for (const EntryKeyColumn &c : *columns) {
        if (c.column == column)
            return c.value;
    }
    return std::nullopt;
}

} // namespace quillet::urlcache
