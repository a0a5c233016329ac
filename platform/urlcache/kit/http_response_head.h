#pragma once
// A stored HTTP response head: the status line and header lines, separated by
// NUL bytes (as Chromium stores them) or by CRLF / LF (as they arrive on the
// wire and as Firefox stores them). Gives the times a cache listing shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

// The largest response head read from a browser's files, with what the
// engine keeps in the same block (Chromium's certificates): 256 KiB. Real
// heads take a few kilobytes; a larger one is taken as damage and never read
// whole: its entry is listed with what its other fields tell, and its
// content is not saved, since the head says how to decode it.
inline constexpr std::size_t kMaxResponseHeadSize = std::size_t { 256 } * 1024;

class HttpResponseHead {
public:
    HttpResponseHead() = default;
    explicit HttpResponseHead(std::string_view raw);

    std::string_view statusLine() const { return text(m_statusLine); }
    // The three-digit status code, or 0 when the status line has none.
    int statusCode() const;
    // Every value of the header `name` (compared without regard to case),
    // joined with ", "; nothing when the header is absent.
    std::optional<std::string> header(std::string_view name) const;
    std::size_t headerCount() const { return m_headers.size(); }
    std::string_view headerName(std::size_t index) const { return text(m_headers[index].name); }
    std::string_view headerValue(std::size_t index) const { return text(m_headers[index].value); }

    // Dates in seconds since 1970 UTC; nothing when absent or not a date.
    std::optional<std::int64_t> date() const;
    std::optional<std::int64_t> lastModified() const;
    // Cache-Control max-age in seconds; nothing when absent or malformed.
    std::optional<std::int64_t> maxAge() const;

    // When the response stops being fresh, in microseconds since 1970, for a
    // response received at `responseTime` (same unit). max-age wins over
    // Expires; Expires counts from Date so that a skewed server clock does not
    // matter, and an Expires that is not a date means already stale. Nothing
    // when neither header is present. A response time outside the years
    // 1601 to 9999 counts as the nearest of them.
    std::optional<std::int64_t> expiry(std::int64_t responseTime) const;

    // Last-Modified and expiry as above, read in one pass straight from the
    // raw head without keeping it: what a listing needs for every entry.
    struct Times {
        std::optional<std::int64_t> lastModified; // seconds since 1970
        std::optional<std::int64_t> expiry; // microseconds since 1970
    };
    static Times timesOf(std::string_view raw, std::int64_t responseTime);
    // Whether timesOf reads a header of this name (Date, Expires,
    // Last-Modified, Cache-Control, in any case): a reader that keeps only
    // what a listing needs can leave every other line out.
    static bool namesATime(std::string_view name);

private:
    // Places in m_text; offsets rather than views, so copies stay valid.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Header {
        Span name;
        Span value;
    };

    std::string_view text(Span span) const { return std::string_view(m_text).substr(span.offset, span.length); }
    // The first value of a header that is meant to occur once (dates).
    std::optional<std::string_view> firstValue(std::string_view name) const;
    std::optional<std::int64_t> dateHeader(std::string_view name) const;

    std::string m_text; // the head, lines joined by NUL, folded lines unfolded
    Span m_statusLine;
    std::vector<Header> m_headers;
};

// Parses an HTTP date in any of the three forms HTTP/1.1 allows (IMF-fixdate,
// the obsolete RFC 850 form and asctime), plus the common numeric zone offsets,
// into seconds since 1970 UTC. Hand-written because servers send all of them
// and QDateTime reads only the first.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

} // namespace quillet::urlcache
