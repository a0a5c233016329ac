#include "escaping.h"

#include <wintime/civil_calendar.h>

#include <cstdio>

namespace quillet::cli {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

void appendHexEscape(std::string &out, char16_t c)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    out += escape;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

} // namespace

QStringView escapeControlCharacters(QStringView text, QString &buffer)
{
    qsizetype i = 0;
    while (i < text.size() && !isControl(text[i].unicode()) && text[i] != u'\\')
        ++i;
    if (i == text.size())
        return text;
    buffer.clear();
    buffer.append(text.first(i));
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\':
            buffer += QLatin1String("\\\\");
            break;
        case u'\t':
            buffer += QLatin1String("\\t");
            break;
        case u'\n':
            buffer += QLatin1String("\\n");
            break;
        case u'\r':
            buffer += QLatin1String("\\r");
            break;
        default:
            if (isControl(c))
                buffer += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0'));
            else
                buffer += QChar(c);
        }
    }
    return buffer;
}

void appendJsonString(std::string &out, QStringView text)
{
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7f) {
            if (c == u'"' || c == u'\\')
                out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (isControl(c) || c == 0x2028 || c == 0x2029) {
            appendHexEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendHexEscape(out, c);
        } else {
            appendUtf8(out, c);
        }
    }
    out += '"';
}

void appendJsonString(std::string &out, const std::string &utf8)
{
    // Plain ASCII, nearly every address and path, needs no decoding.
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            appendJsonString(out, QStringView(QString::fromUtf8(utf8)));
            return;
        }
    }
    out += '"';
    for (const char c : utf8) {
        const auto code = static_cast<char16_t>(c);
        if (code >= 0x20 && code < 0x7f) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            appendHexEscape(out, code);
        }
    }
    out += '"';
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
    const auto fraction = static_cast<unsigned>(fileTime % kTicksPerSecond);
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const plat::CivilDate date = plat::civilFromDays(days);
    char text[48];
    int length = std::snprintf(text, sizeof text, "\"%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                               static_cast<long long>(date.year), date.month, date.day,
                               static_cast<long long>(secondOfDay / 3600),
                               static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
    if (fraction != 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, ".%07u", fraction);
        std::string trimmed(digits);
        while (trimmed.back() == '0')
            trimmed.pop_back();
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%s", trimmed.c_str());
    }
    out.append(text, static_cast<std::size_t>(length));
    out += "Z\"";
}

} // namespace quillet::cli
