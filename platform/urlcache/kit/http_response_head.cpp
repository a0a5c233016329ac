#include "http_response_head.h"

#include <win_types.h>
#include <wintime/civil_calendar.h>

#include <algorithm>
#include <array>
#include <limits>

namespace quillet::urlcache {

namespace {

// A longer freshness than this (about 3000 years) is treated as this, so the
// arithmetic stays far from overflow.
constexpr std::int64_t kMaxFreshnessSeconds = 100000000000;
constexpr std::int64_t kMicrosPerSecond = 1000000;
// 1601-01-01 and 9999-12-31 in microseconds since 1970: the range of FILETIME
// that anyone shows.
constexpr std::int64_t kEarliestResponseTime = -plat::kSecondsFrom1601To1970 * kMicrosPerSecond;
constexpr std::int64_t kLatestResponseTime = 253402300799LL * kMicrosPerSecond;

// ASCII only: header names and date words are ASCII, and the C locale's
// tolower is a call per character.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int monthFromName(std::string_view word)
{
    static constexpr std::array<std::string_view, 12> kMonths
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    if (word.size() < 3)
        return 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (equalsIgnoringCase(word.substr(0, 3), kMonths[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Reads up to `maxDigits` digits at `pos`; returns the count read.
std::size_t readNumber(std::string_view text, std::size_t pos, std::size_t maxDigits, std::int64_t &value)
{
    std::size_t count = 0;
    value = 0;
    while (pos + count < text.size() && isDigit(text[pos + count])) {
        if (count == maxDigits)
            return 0; // too long for what we expect
        value = value * 10 + (text[pos + count] - '0');
        ++count;
    }
    return count;
}

// Reads the max-age directive of one Cache-Control value. False when the value
// has none; otherwise `seconds` holds it, or nothing when it is malformed.
bool findMaxAge(std::string_view value, std::optional<std::int64_t> &seconds)
{
    std::string_view rest = value;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view directive = trim(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);

        const std::size_t equals = directive.find('=');
        if (equals == std::string_view::npos || !equalsIgnoringCase(trim(directive.substr(0, equals)), "max-age"))
            continue;
        std::string_view number = trim(directive.substr(equals + 1));
        if (number.size() >= 2 && number.front() == '"' && number.back() == '"')
            number = number.substr(1, number.size() - 2);
        seconds.reset();
        if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit))
            return true;
        std::int64_t value64 = 0;
        for (const char digit : number) {
            value64 = value64 * 10 + (digit - '0');
            if (value64 > kMaxFreshnessSeconds) {
                value64 = kMaxFreshnessSeconds;
                break;
            }
        }
        seconds = value64;
        return true;
    }
    return false;
}

// Walks the lines of a raw head: the status line first, then each header
// line split at its colon and trimmed. Folded continuation lines are passed
// as headers with an empty name.
template <typename StatusLine, typename HeaderLine>
void walkHead(std::string_view raw, StatusLine &&onStatus, HeaderLine &&onHeader)
{
    bool first = true;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        std::size_t end = pos;
        while (end < raw.size() && raw[end] != '\0' && raw[end] != '\n')
            ++end;
        std::string_view line = raw.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = end + 1;

        if (first) {
            onStatus(trim(line));
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        if (isSpace(line.front())) {
            onHeader(std::string_view(), trim(line));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue; // not a header line
        onHeader(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
}

// The freshness rule shared by the object and the quick path.
std::optional<std::int64_t> expiryFrom(std::optional<std::int64_t> maxAge, std::optional<std::string_view> expires,
    std::optional<std::string_view> date, std::int64_t responseTime)
{
    // The response time comes from a file and may be anything; within these
    // bounds every sum below stays far from overflow.
    responseTime = std::clamp(responseTime, kEarliestResponseTime, kLatestResponseTime);
    if (maxAge)
        return responseTime + *maxAge * kMicrosPerSecond;
    if (!expires)
        return std::nullopt;
    const auto expiresAt = parseHttpDate(*expires);
    if (!expiresAt)
        return responseTime; // "0", "-1" and the like: stale from the start
    const auto served = date ? parseHttpDate(*date) : std::nullopt;
    if (!served)
        return *expiresAt * kMicrosPerSecond;
    const std::int64_t freshness = std::clamp<std::int64_t>(*expiresAt - *served, 0, kMaxFreshnessSeconds);
    return responseTime + freshness * kMicrosPerSecond;
}

} // namespace

namespace {

// "Sun, 06 Nov 1994 08:49:37 GMT", the form nearly every server sends, read at
// its fixed places; anything else goes to the general reader below.
std::optional<std::int64_t> parseImfFixdate(std::string_view t)
{
    if (t.size() != 29 || t[3] != ',' || t[4] != ' ' || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' || t[19] != ':'
        || t[22] != ':' || t.substr(25) != " GMT")
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t digits) -> std::int64_t {
        std::int64_t value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (!isDigit(t[i]))
                return -1;
            value = value * 10 + (t[i] - '0');
        }
        return value;
    };
    const std::int64_t day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
                       second = number(23, 2);
    const int month = monthFromName(t.substr(8, 3));
    if (month == 0 || day < 1 || year < 1601 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 60 || day > plat::daysInMonth(year, static_cast<unsigned>(month)))
        return std::nullopt;
    const std::int64_t days = plat::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * 86400 + hour * 3600 + minute * 60 + std::min<std::int64_t>(second, 59);
}

} // namespace

std::optional<std::int64_t> parseHttpDate(std::string_view text)
{
    if (const auto fixed = parseImfFixdate(text))
        return fixed;

    std::int64_t year = -1;
    std::int64_t day = -1;
    int month = 0;
    std::int64_t hour = -1, minute = 0, second = 0;
    std::int64_t zoneSeconds = 0;

    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (isAlpha(c)) {
            std::size_t end = pos;
            while (end < text.size() && isAlpha(text[end]))
                ++end;
            const std::string_view word = text.substr(pos, end - pos);
            if (const int m = monthFromName(word); m != 0 && month == 0 && word.size() <= 9)
                month = m;
            // Weekday names, GMT, UTC and UT need nothing; other zone names are not used by HTTP.
            pos = end;
        } else if (isDigit(c)) {
            std::int64_t number = 0;
            const std::size_t digits = readNumber(text, pos, 4, number);
            if (digits == 0)
                return std::nullopt;
            if (pos + digits < text.size() && text[pos + digits] == ':') {
                // hh:mm[:ss]
                if (hour >= 0 || digits > 2)
                    return std::nullopt;
                hour = number;
                std::size_t at = pos + digits + 1;
                std::size_t n = readNumber(text, at, 2, minute);
                if (n == 0)
                    return std::nullopt;
                at += n;
                if (at < text.size() && text[at] == ':') {
                    n = readNumber(text, at + 1, 2, second);
                    if (n == 0)
                        return std::nullopt;
                    at += 1 + n;
                }
                pos = at;
                continue;
            }
            if (digits == 4 || (digits <= 2 && day >= 0)) {
                if (year >= 0)
                    return std::nullopt;
                year = number;
                if (digits <= 2)
                    year += number < 70 ? 2000 : 1900;
            } else if (digits <= 2) {
                day = number;
            } else {
                return std::nullopt;
            }
            pos += digits;
        } else if ((c == '+' || c == '-') && hour >= 0 && pos + 5 <= text.size()) {
            // A numeric zone after the time of day, e.g. "+0100".
            std::int64_t offset = 0;
            if (readNumber(text, pos + 1, 4, offset) == 4) {
                const std::int64_t seconds = (offset / 100) * 3600 + (offset % 100) * 60;
                zoneSeconds = c == '+' ? seconds : -seconds;
                pos += 5;
            } else {
                ++pos;
            }
        } else {
            ++pos; // separators: blanks, commas, hyphens of the RFC 850 form
        }
    }

    if (month == 0 || day < 1 || year < 1601 || year > 9999)
        return std::nullopt;
    if (day > plat::daysInMonth(year, static_cast<unsigned>(month)))
        return std::nullopt;
    if (hour < 0)
        hour = 0;
    if (hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    second = std::min<std::int64_t>(second, 59); // a leap second counts as the one before
    const std::int64_t days = plat::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * 86400 + hour * 3600 + minute * 60 + second - zoneSeconds;
}

HttpResponseHead::HttpResponseHead(std::string_view raw)
{
    if (raw.size() > std::numeric_limits<std::uint32_t>::max())
        raw = raw.substr(0, std::numeric_limits<std::uint32_t>::max());
    m_text.reserve(raw.size());
    const auto place = [this](std::string_view part) {
        const Span span { static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(part.size()) };
        m_text.append(part);
        return span;
    };
    walkHead(
        raw, [&](std::string_view status) { m_statusLine = place(status); },
        [&](std::string_view name, std::string_view value) {
            if (!name.empty()) {
                m_headers.push_back({ place(name), place(value) });
                return;
            }
            // An obsolete folded continuation belongs to the header before
            // it, whose value is the last text placed: it grows in place.
            if (!m_headers.empty()) {
                m_text += ' ';
                m_text.append(value);
                m_headers.back().value.length += static_cast<std::uint32_t>(1 + value.size());
            }
        });
}

bool HttpResponseHead::namesATime(std::string_view name)
{
    return equalsIgnoringCase(name, "Date") || equalsIgnoringCase(name, "Expires")
        || equalsIgnoringCase(name, "Last-Modified") || equalsIgnoringCase(name, "Cache-Control");
}

HttpResponseHead::Times HttpResponseHead::timesOf(std::string_view raw, std::int64_t responseTime)
{
    std::optional<std::string_view> date, expires, lastModified;
    std::optional<std::int64_t> maxAge;
    bool maxAgeFound = false;
    bool folded = false;
    walkHead(
        raw, [](std::string_view) {},
        [&](std::string_view name, std::string_view value) {
            if (name.empty()) {
                folded = true;
                return;
            }
            // By length first: most headers are none of the four.
            switch (name.size()) {
            case 4:
                if (!date && equalsIgnoringCase(name, "Date"))
                    date = value;
                break;
            case 7:
                if (!expires && equalsIgnoringCase(name, "Expires"))
                    expires = value;
                break;
            case 13:
                if (!lastModified && equalsIgnoringCase(name, "Last-Modified"))
                    lastModified = value;
                else if (!maxAgeFound && equalsIgnoringCase(name, "Cache-Control"))
                    maxAgeFound = findMaxAge(value, maxAge);
                break;
            default:
                break;
            }
        });
    Times times;
    if (folded) {
        // Folding is obsolete and rare: the object joins the folded lines.
        const HttpResponseHead head(raw);
        times.lastModified = head.lastModified();
        times.expiry = head.expiry(responseTime);
        return times;
    }
    times.lastModified = lastModified ? parseHttpDate(*lastModified) : std::nullopt;
    times.expiry = expiryFrom(maxAge, expires, date, responseTime);
    return times;
}

int HttpResponseHead::statusCode() const
{
    // "HTTP/1.1 200 OK": the code is the three digits after the version.
    const std::string_view line = statusLine();
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return 0;
    std::string_view rest = trim(line.substr(space + 1));
    if (rest.size() < 3 || !isDigit(rest[0]) || !isDigit(rest[1]) || !isDigit(rest[2])
        || (rest.size() > 3 && isDigit(rest[3])))
        return 0;
    return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

std::optional<std::string> HttpResponseHead::header(std::string_view name) const
{
    std::optional<std::string> joined;
    for (const Header &h : m_headers) {
        if (!equalsIgnoringCase(text(h.name), name))
            continue;
        if (joined)
            *joined += ", ";
        else
            joined.emplace();
        *joined += text(h.value);
    }
    return joined;
}

std::optional<std::string_view> HttpResponseHead::firstValue(std::string_view name) const
{
    for (const Header &h : m_headers) {
        if (equalsIgnoringCase(text(h.name), name))
            return text(h.value);
    }
    return std::nullopt;
}

std::optional<std::int64_t> HttpResponseHead::dateHeader(std::string_view name) const
{
    const auto value = firstValue(name);
    return value ? parseHttpDate(*value) : std::nullopt;
}

std::optional<std::int64_t> HttpResponseHead::date() const
{
    return dateHeader("Date");
}

std::optional<std::int64_t> HttpResponseHead::lastModified() const
{
    return dateHeader("Last-Modified");
}

std::optional<std::int64_t> HttpResponseHead::maxAge() const
{
    // Repeated Cache-Control headers read as one list; the first max-age counts.
    std::optional<std::int64_t> seconds;
    for (const Header &h : m_headers) {
        if (equalsIgnoringCase(text(h.name), "Cache-Control") && findMaxAge(text(h.value), seconds))
            return seconds;
    }
    return std::nullopt;
}

std::optional<std::int64_t> HttpResponseHead::expiry(std::int64_t responseTime) const
{
    return expiryFrom(maxAge(), firstValue("Expires"), firstValue("Date"), responseTime);
}

} // namespace quillet::urlcache
