/*
 * Writes texts and times as JSON strings and makes escaped copies for a terminal. Both JSON text
 * functions end in one template, which makes room for the worst case, lets small writers move a
 * raw pointer through it and then cuts the string to what was used. The writers check no bounds,
 * so a longer escape would need a larger reckoning there. Times are built in a fixed local buffer
 * instead.
 */
#include "escaping.h"

#include <wintime/civil_calendar.h>

namespace quillet::cli {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Writers into a buffer sized for the worst case beforehand: a UTF-16 unit
// takes at most six bytes as a \u escape, and three in UTF-8.
char *putHexEscape(char *out, char16_t c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = kHex[(c >> shift) & 0xf];
    return out;
}

// Lead byte first, then six bits per byte: U+20AC becomes e2 82 ac. Surrogates must be joined or
// escaped by the caller, as nothing here rejects them.
char *putUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xc0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xe0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    } else {
        *out++ = static_cast<char>(0xf0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// One unit of a JSON string's inside; `next` is the unit after it (0 at the
// end), for surrogate pairs. Returns how many units it used.
template <typename Unit> int putJsonUnit(char *&out, Unit unit, char16_t next)
{
    const auto c = static_cast<char16_t>(unit);
    if (c >= 0x20 && c < 0x7f) {
        if (c == u'"' || c == u'\\')
            *out++ = '\\';
        *out++ = static_cast<char>(c);
    } else if (c == u'\n') {
        *out++ = '\\';
        *out++ = 'n';
    } else if (c == u'\t') {
        *out++ = '\\';
        *out++ = 't';
    } else if (c == u'\r') {
        *out++ = '\\';
        *out++ = 'r';
    } else if (isControl(c) || c == 0x2028 || c == 0x2029) {
        out = putHexEscape(out, c);
    } else if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(next)) {
        // A pair becomes one character of four bytes, within the twelve reserved for its two
        // units. Returning 2 keeps the low half from being read again as a lone surrogate.
        out = putUtf8(out, QChar::surrogateToUcs4(c, next));
        return 2;
    } else if (QChar::isSurrogate(c)) {
        out = putHexEscape(out, c);
    } else {
        out = putUtf8(out, c);
    }
    return 1;
}

template <typename Unit> void appendJsonUnits(std::string &out, const Unit *units, std::size_t n)
{
    const std::size_t start = out.size();
    // Six bytes per unit and two for the quotes; what the string held before stays in front.
    out.resize(start + 6 * n + 2);
    char *p = out.data() + start;
    *p++ = '"';
    for (std::size_t i = 0; i < n;) {
        // The 0 after the last unit is no low surrogate, so a high one at the end is escaped as
        // lone.
        const char16_t next = i + 1 < n ? static_cast<char16_t>(units[i + 1]) : char16_t(0);
        i += static_cast<std::size_t>(putJsonUnit(p, units[i], next));
    }
    *p++ = '"';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

// Fills from the right with leading zeros: 7 at width 2 gives "07". The value must not be
// negative, and digits beyond the width are dropped.
char *putDigits(char *out, std::int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

void appendJsonString(std::string &out, QStringView text)
{
    appendJsonUnits(out, text.utf16(), static_cast<std::size_t>(text.size()));
}

void appendJsonString(std::string &out, const std::string &utf8)
{
    // Plain ASCII, nearly every address and path, needs no decoding.
    for (const char c : utf8) {
        // The cast is needed where char is signed. Nothing has been appended yet, so the whole
        // text can start over through UTF-16.
        if (static_cast<unsigned char>(c) >= 0x80) {
            appendJsonString(out, QStringView(QString::fromUtf8(utf8)));
            return;
        }
    }
    appendJsonUnits(out, utf8.data(), utf8.size());
}

void appendJsonIsoTime(std::string &out, std::uint64_t fileTime)
{
    if (fileTime == 0) {
        out += "null";
        return;
    }
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    constexpr std::int64_t kSecondsPerDay = 86'400;
    // Seconds from 1970; FILETIME counts from 1601, 134774 days earlier.
    const auto seconds = static_cast<std::int64_t>(fileTime / kTicksPerSecond) - 134'774 * kSecondsPerDay;
    auto fraction = static_cast<std::int64_t>(fileTime % kTicksPerSecond);
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // Division rounds toward zero, so times before 1970 need a step back: -1 second gives day 0
    // and -1, corrected to day -1 and 86399, which is 23:59:59 on 1969-12-31.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const plat::CivilDate date = plat::civilFromDays(days);
    char text[40];
    char *p = text;
    *p++ = '"';
    p = putDigits(p, date.year, date.year > 9999 ? 5 : 4); // FILETIME reaches the year 30828
    *p++ = '-';
    p = putDigits(p, date.month, 2);
    *p++ = '-';
    p = putDigits(p, date.day, 2);
    *p++ = 'T';
    p = putDigits(p, secondOfDay / 3600, 2);
    *p++ = ':';
    p = putDigits(p, secondOfDay / 60 % 60, 2);
    *p++ = ':';
    p = putDigits(p, secondOfDay % 60, 2);
    if (fraction != 0) {
        // Seven digits of 100 ns, without the zeros at the end.
        int digits = 7;
        // The width shrinks with each zero removed, which keeps the leading ones: 500000 ticks
        // become 5 at width 2, written ".05". A zero fraction would loop forever, hence the check
        // above.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        *p++ = '.';
        p = putDigits(p, fraction, digits);
    }
    *p++ = 'Z';
    *p++ = '"';
    out.append(text, static_cast<std::size_t>(p - text));
}

QString forTerminal(const QString &text)
{
    QString buffer;
    // The result may be a view into the local buffer, so it is copied before that goes away.
    return escapeControlCharacters(text, buffer).toString();
}

std::string forTerminal(const std::string &utf8)
{
    return forTerminal(QString::fromUtf8(utf8)).toStdString();
}

} // namespace quillet::cli
