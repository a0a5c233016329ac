#include "address_escape.h"

namespace quillet::urlcache {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t validSequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // only the uppercase digits we write
}

} // namespace

void appendEscapedAddress(std::string_view bytes, std::string &out)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x01 && c < 0x80 && c != '\\') {
            // Plain ASCII runs are the common case; copy them in one go.
            std::size_t end = i + 1;
            while (end < bytes.size()) {
                const auto next = static_cast<unsigned char>(bytes[end]);
                if (next == 0 || next >= 0x80 || next == '\\')
                    break;
                ++end;
            }
            out.append(bytes.substr(i, end - i));
            i = end;
        } else if (c == '\\') {
            out.append("\\\\");
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? validSequenceLength(bytes.substr(i)) : 0; length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\\x");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
            ++i;
        }
    }
}

std::string escapeAddress(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    appendEscapedAddress(bytes, out);
    return out;
}

std::optional<std::string> unescapeAddress(std::string_view shown)
{
    std::string bytes;
    bytes.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            bytes.push_back(shown[i]);
        } else if (shown.substr(i + 1, 1) == "\\") {
            bytes.push_back('\\');
            ++i;
        } else {
            if (shown.size() - i < 4 || shown[i + 1] != 'x')
                return std::nullopt;
            const int high = hexValue(shown[i + 2]);
            const int low = hexValue(shown[i + 3]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes.push_back(static_cast<char>(high * 16 + low));
            i += 3;
        }
    }
    // Only the one spelling we list names the row: "\x41" for "A" names
    // nothing, so two addresses never stand for the same bytes.
    if (escapeAddress(bytes) != shown)
        return std::nullopt;
    return bytes;
}

} // namespace quillet::urlcache
