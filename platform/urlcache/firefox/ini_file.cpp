/*
 * Splits INI text into sections in file order, each with its key and value pairs as written, which
 * the look-ups then scan from the front. Malformed lines are passed over, so parsing never fails
 * and empty text gives no sections.
 */
#include "ini_file.h"

namespace quillet::urlcache::firefox {

namespace {

std::string_view trimmed(std::string_view s)
{
    // '\r' counts as blank so that files with CRLF line ends parse alike.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string IniSection::value(std::string_view key, std::string_view fallback) const
{
    // The first of several equal keys wins; a key present with no text gives an empty string, not
    // the fallback.
    for (const auto &[k, v] : values) {
        if (k == key)
            return v;
    }
    return std::string(fallback);
}

bool IniSection::has(std::string_view key) const
{
    for (const auto &entry : values) {
        if (entry.first == key)
            return true;
    }
    return false;
}

std::vector<IniSection> parseIni(std::string_view text)
{
    std::vector<IniSection> sections;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline takes all that is left, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close != std::string_view::npos)
                sections.push_back({ std::string(line.substr(1, close - 1)), {} });
            continue;
        }
        const std::size_t equals = line.find('=');
        // Lines before the first section, and lines without '=', carry nothing.
        if (equals == std::string_view::npos || sections.empty())
            continue;
        // Only the key is trimmed again: "Path = a b " gives "Path" and " a b", the line's own
        // trim having cut the end.
        sections.back().values.emplace_back(
            std::string(trimmed(line.substr(0, equals))), std::string(line.substr(equals + 1)));
    }
    return sections;
}

} // namespace quillet::urlcache::firefox
