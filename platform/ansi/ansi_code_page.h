#pragma once
// The system's 8-bit code page: the character set of the user's locale. Where
// the locale is the plain-ASCII C/POSIX one, UTF-8 stands in, as modern Linux
// programs do, so no non-ASCII address or path is mangled.

#include <memory>
#include <string>
#include <string_view>

namespace plat {

class AnsiCodePage {
public:
    // `charset` is an iconv name such as "UTF-8" or "ISO-8859-1".
    explicit AnsiCodePage(std::string_view charset);
    ~AnsiCodePage();
    AnsiCodePage(const AnsiCodePage &) = delete;
    AnsiCodePage &operator=(const AnsiCodePage &) = delete;

    const std::string &name() const { return m_name; }
    bool isUtf8() const { return m_utf8; }

    // Characters the code page cannot hold become '?'; bytes that are not
    // valid in it become U+FFFD.
    std::u16string toUtf16(std::string_view bytes) const;
    std::string fromUtf16(std::u16string_view text) const;
    std::string fromUtf8(std::string_view utf8) const;

private:
    struct Converters;
    std::string m_name;
    bool m_utf8 = true;
    std::unique_ptr<Converters> m_converters; // only for code pages other than UTF-8
};

// The code page of this process, from LC_ALL / LC_CTYPE / LANG at first use.
const AnsiCodePage &systemAnsiCodePage();

// The character set the user's locale names, with the C/POSIX locale mapped to UTF-8.
std::string localeCharset();

} // namespace plat
