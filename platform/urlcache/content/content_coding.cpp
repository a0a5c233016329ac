/*
 * Splits a Content-Encoding value at its commas and maps each name to a ContentCoding, keeping the
 * order of the header; a second function gives the name for a coding.
 */
#include "content_coding.h"

#include <algorithm>
#include <cctype>

namespace quillet::urlcache {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool sameWord(std::string_view a, std::string_view b)
{
    // The sizes are compared first, since std::equal would otherwise read past a shorter b. The
    // casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

ContentCodings parseContentCodings(std::string_view header)
{
    ContentCodings codings;
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        const std::string_view item = trimmed(header.substr(0, comma));
        // The rest of the header is cut off before the item is looked at, so the continue below
        // cannot loop forever. "gzip, br" gives "gzip" and then "br"; after a last comma nothing
        // is left and the loop ends.
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        if (item.empty() || sameWord(item, "identity"))
            continue;
        if (sameWord(item, "gzip") || sameWord(item, "x-gzip"))
            codings.applied.push_back(ContentCoding::Gzip);
        else if (sameWord(item, "deflate"))
            codings.applied.push_back(ContentCoding::Deflate);
        else if (sameWord(item, "br"))
            codings.applied.push_back(ContentCoding::Brotli);
        else if (sameWord(item, "zstd"))
            codings.applied.push_back(ContentCoding::Zstd);
        else if (codings.unknown.empty())
            codings.unknown.assign(item);
    }
    return codings;
}

const char *contentCodingName(ContentCoding coding)
{
    // A header that said "x-gzip" comes back as "gzip", because the enum does not keep the
    // spelling.
    switch (coding) {
    case ContentCoding::Gzip:
        return "gzip";
    case ContentCoding::Deflate:
        return "deflate";
    case ContentCoding::Brotli:
        return "br";
    case ContentCoding::Zstd:
        return "zstd";
    }
    return "?";
}

} // namespace quillet::urlcache
