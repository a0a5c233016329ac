/*
 * Keeps one registry root in memory as a flat list of keys and converts it to and from text. There
 * is no tree: parents and children are found by comparing paths through isWithin. parse builds a
 * hive with the same key and setValue calls that other code uses, so a repeated section or value
 * merges into the first one, with the later data winning. toText writes what parse reads back, but
 * comments and unreadable lines are lost on the way.
 */
#include "hive.h"

#include <cctype>
#include <charconv>

namespace plat::registry {

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `path` is `parent` or lies below it.
bool isWithin(std::string_view path, std::string_view parent)
{
    if (parent.empty())
        return true;
    if (path.size() < parent.size() || !equalNoCase(path.substr(0, parent.size()), parent))
        return false;
    // The character after the prefix must be a separator: "A\B\C" lies within "A\B", while "A\BC"
    // does not.
    return path.size() == parent.size() || path[parent.size()] == '\\';
}

// The whole text has to be a number that fits 32 bits: "0x20019" is read in base 16, while "12z"
// and an overflowing number give nothing.
std::optional<std::uint32_t> parseNumber(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// "hex(<type>):<byte>,<byte>,..." with no bytes for empty data.
bool parseData(std::string_view text, HiveValue &value)
{
    if (!text.starts_with("hex("))
        return false;
    const std::size_t close = text.find("):");
    if (close == std::string_view::npos)
        return false;
    // For "hex(4):05,01" the "):" is found at 5, so the one character at position 4 is the type
    // and the bytes begin at 7.
    const auto type = parseNumber(text.substr(4, close - 4));
    if (!type)
        return false;
    value.type = *type;
    std::string_view bytes = text.substr(close + 2);
    value.data.clear();
    while (!bytes.empty()) {
        const std::size_t comma = bytes.find(',');
        const std::string_view one = bytes.substr(0, comma);
        unsigned byte = 0;
        const auto [end, error] = std::from_chars(one.data(), one.data() + one.size(), byte, 16);
        // An empty item, as in "05,,01", refuses the whole value. A comma at the very end leaves
        // nothing to read and is accepted.
        if (error != std::errc() || end != one.data() + one.size() || one.empty() || byte > 0xFF)
            return false;
        value.data.push_back(static_cast<char>(byte));
        if (comma == std::string_view::npos)
            break;
        bytes.remove_prefix(comma + 1);
    }
    return true;
}

// Reads a quoted, escaped name from the start of `line`; returns the rest after the closing quote.
std::optional<std::string_view> parseQuotedName(std::string_view line, std::string &name)
{
    if (line.empty() || line[0] != '"')
        return std::nullopt;
    name.clear();
    for (std::size_t i = 1; i < line.size(); ++i) {
        // A backslash takes the next character as it stands, so an escaped quote does not end the
        // name. Without a closing quote the line is refused.
        if (line[i] == '\\' && i + 1 < line.size()) {
            name.push_back(line[++i]);
        } else if (line[i] == '"') {
            return line.substr(i + 1);
        } else {
            name.push_back(line[i]);
        }
    }
    return std::nullopt;
}

void appendHexByte(std::string &out, unsigned char byte)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

} // namespace

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// The result is a view into the argument and must not outlive its text.
std::string_view trimmedPath(std::string_view path)
{
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return path;
}

Hive Hive::parse(std::string_view text)
{
    Hive hive;
    std::optional<std::string> current; // path of the section being read
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';')
            continue;

        if (line.front() == '[' && line.back() == ']') {
            current = std::string(trimmedPath(line.substr(1, line.size() - 2)));
            // Added even when no value follows, so an empty key survives saving and loading.
            hive.key(*current);
            continue;
        }
        if (!current)
            continue;
        if (line.starts_with("@access=")) {
            hive.key(*current).access = parseNumber(line.substr(8));
            continue;
        }

        HiveValue value;
        std::string_view rest;
        if (line.starts_with("@=")) {
            rest = line.substr(1);
        } else if (const auto after = parseQuotedName(line, value.name)) {
            rest = *after;
        } else {
            continue;
        }
        if (rest.empty() || rest[0] != '=' || !parseData(rest.substr(1), value))
            continue;
        hive.setValue(*current, std::move(value));
    }
    return hive;
}

std::string Hive::toText() const
{
    std::string out = "; Quillet registry\n";
    for (const HiveKey &key : m_keys) {
        out += "\n[" + key.path + "]\n";
        if (key.access) {
            char number[16];
            const auto [end, error] = std::to_chars(number, number + sizeof number, *key.access, 16);
            (void)error;
            out += "@access=0x" + std::string(number, end) + "\n";
        }
        for (const HiveValue &value : key.values) {
            if (value.name.empty()) {
                out += "@";
            } else {
                out += '"';
                for (char c : value.name) {
                    if (c == '"' || c == '\\')
                        out += '\\';
                    out += c;
                }
                out += '"';
            }
            out += "=hex(" + std::to_string(value.type) + "):";
            for (std::size_t i = 0; i < value.data.size(); ++i) {
                if (i > 0)
                    out += ',';
                appendHexByte(out, static_cast<unsigned char>(value.data[i]));
            }
            out += '\n';
        }
    }
    return out;
}

const HiveKey *Hive::find(std::string_view path) const
{
    path = trimmedPath(path);
    for (const HiveKey &key : m_keys) {
        if (equalNoCase(key.path, path))
            return &key;
    }
    return nullptr;
}

bool Hive::exists(std::string_view path) const
{
    path = trimmedPath(path);
    for (const HiveKey &key : m_keys) {
        // The stored path is tested against the asked one, so with only "A\B\C" stored, "A" and
        // "A\B" exist too. The empty path exists as soon as there is one key.
        if (isWithin(key.path, path))
            return true;
    }
    return false;
}

std::optional<std::uint32_t> Hive::access(std::string_view path) const
{
    path = trimmedPath(path);
    std::optional<std::uint32_t> rights;
    std::size_t deepest = 0;
    for (const HiveKey &key : m_keys) {
        // Here the test runs the other way, picking the keys at or above the path. Those lie on
        // one line of parents, so the longest is the nearest: for "SOFTWARE\Vendor\Tool", rights
        // on "SOFTWARE\Vendor" (15 characters) beat those on "SOFTWARE" (8), in whichever order
        // they are stored.
        if (key.access && isWithin(path, key.path) && (!rights || key.path.size() >= deepest)) {
            rights = key.access;
            deepest = key.path.size();
        }
    }
    return rights;
}

// The pointer leads into this hive and holds only until the hive is changed or destroyed.
const HiveValue *Hive::value(std::string_view path, std::string_view name) const
{
    const HiveKey *key = find(path);
    if (key == nullptr)
        return nullptr;
    for (const HiveValue &value : key->values) {
        if (equalNoCase(value.name, name))
            return &value;
    }
    return nullptr;
}

HiveKey &Hive::key(std::string_view path)
{
    path = trimmedPath(path);
    for (HiveKey &key : m_keys) {
        if (equalNoCase(key.path, path))
            return key;
    }
    // The new key gets no rights of its own, and its parents get no section. Adding may move the
    // whole list, so references from earlier calls must not be kept.
    m_keys.push_back(HiveKey { std::string(path), std::nullopt, {} });
    return m_keys.back();
}

void Hive::setValue(std::string_view path, HiveValue value)
{
    HiveKey &target = key(path);
    for (HiveValue &existing : target.values) {
        if (equalNoCase(existing.name, value.name)) {
            // The whole entry is replaced, so the type and the spelling of the name follow the
            // latest call while its place in the list stays.
            existing = std::move(value);
            return;
        }
    }
    target.values.push_back(std::move(value));
}

} // namespace plat::registry
