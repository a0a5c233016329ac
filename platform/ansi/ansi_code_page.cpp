/*
 * Converts text between one named character set and UTF-16 or UTF-8. The constructor settles the
 * route: UTF-8 goes through Qt, another set through two iconv descriptors, one per direction. Both
 * iconv directions share convertAll, which puts a replacement where input cannot be converted, and
 * one lock, as a descriptor keeps state between calls. systemAnsiCodePage picks the set from the
 * locale once and hands out the same object afterwards.
 */
#include "ansi_code_page.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace plat {

namespace {

bool namesUtf8(std::string_view name)
{
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// One iconv descriptor, closed with its owner.
class Iconv {
public:
    Iconv(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Runs iconv over the whole input; an input unit it cannot convert becomes
// `replacement` (already in the output encoding) and the walk goes on.
std::string convertAll(
    const Iconv &cd, std::string_view in, std::size_t unit, std::string_view replacement, std::mutex &lock)
{
    std::lock_guard guard(lock);
    // Puts the shared descriptor back in its initial shift state, so nothing left by an earlier
    // text affects this one.
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    std::string out;
    // A first guess, not a limit: 10 input bytes get 56. On E2BIG the buffer doubles and the loop
    // resumes, as iconv has already moved src and srcLeft past what it converted.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t written = 0;
    while (srcLeft > 0) {
        // Recomputed each round because a resize may move the buffer.
        char *dst = out.data() + written;
        std::size_t dstLeft = out.size() - written;
        const std::size_t rc = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        written = out.size() - dstLeft;
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: skip one input unit and put the replacement in its place.
        const std::size_t skip = std::min(unit, srcLeft);
        // Skipping a whole unit keeps UTF-16 input on its two-byte boundaries; the min above keeps
        // srcLeft from wrapping below zero.
        src += skip;
        srcLeft -= skip;
        if (out.size() - written < replacement.size())
            out.resize(out.size() * 2 + replacement.size());
        out.replace(written, replacement.size(), replacement);
        written += replacement.size();
    }
    out.resize(written);
    return out;
}

} // namespace

struct AnsiCodePage::Converters {
    Converters(const std::string &name)
        : toUtf16("UTF-16LE", name.c_str())
        , fromUtf16(name.c_str(), "UTF-16LE")
    {
    }
    Iconv toUtf16;
    Iconv fromUtf16;
    mutable std::mutex lock;
};

AnsiCodePage::AnsiCodePage(std::string_view charset)
    : m_name(charset)
    , m_utf8(namesUtf8(charset))
{
    // From here on m_converters is set exactly when m_utf8 is false; both conversions dereference
    // it on that basis without a check.
    if (!m_utf8) {
        m_converters = std::make_unique<Converters>(m_name);
        if (!m_converters->toUtf16.valid() || !m_converters->fromUtf16.valid()) {
            // A character set iconv does not know: fall back to UTF-8 rather than lose text.
            m_converters.reset();
            m_utf8 = true;
            m_name = "UTF-8";
        }
    }
}

AnsiCodePage::~AnsiCodePage() = default;

std::u16string AnsiCodePage::toUtf16(std::string_view bytes) const
{
    if (m_utf8) {
        // Most texts (dates, sizes, addresses) are plain ASCII: widen them directly.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return std::u16string(bytes.begin(), bytes.end());
        // One unit per byte is enough: a three-byte sequence gives one unit, a four-byte one gives
        // two.
        std::u16string out(bytes.size(), u'\0');
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QChar *end = decoder.appendToBuffer(
            reinterpret_cast<QChar *>(out.data()), QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        out.resize(static_cast<std::size_t>(end - reinterpret_cast<QChar *>(out.data())));
        return out;
    }
    const std::string utf16
        = convertAll(m_converters->toUtf16, bytes, 1, std::string("\xFD\xFF", 2), m_converters->lock);
    std::u16string out(utf16.size() / 2, u'\0');
    // Joins the bytes low first whatever the host's order, so the replacement FD FF reads as
    // U+FFFD.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(
            static_cast<unsigned char>(utf16[2 * i]) | (static_cast<unsigned char>(utf16[2 * i + 1]) << 8));
    return out;
}

std::string AnsiCodePage::fromUtf16(std::u16string_view text) const
{
    if (m_utf8) {
        // Three bytes per unit suffice: a surrogate pair is two units and needs four of its six.
        std::string out(text.size() * 3, '\0');
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        char *end = encoder.appendToBuffer(out.data(), QStringView(text.data(), static_cast<qsizetype>(text.size())));
        out.resize(static_cast<std::size_t>(end - out.data()));
        return out;
    }
    std::string utf16(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        utf16[2 * i] = static_cast<char>(text[i] & 0xFF);
        utf16[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return convertAll(m_converters->fromUtf16, utf16, 2, "?", m_converters->lock);
}

std::string AnsiCodePage::fromUtf8(std::string_view utf8) const
{
    if (m_utf8)
        return std::string(utf8);
    // The temporary takes the UTF-8 route, so it opens no iconv descriptor.
    const std::u16string wide = AnsiCodePage("UTF-8").toUtf16(utf8);
    return fromUtf16(wide);
}

std::string localeCharset()
{
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return "UTF-8";
    // Copied before freelocale, after which the returned pointer may no longer be valid.
    std::string name = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    // ASCII is a subset of UTF-8, so plain ASCII text converts the same under the wider set.
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII")
        return "UTF-8";
    return name;
}

const AnsiCodePage &systemAnsiCodePage()
{
    static const AnsiCodePage codePage(localeCharset());
    return codePage;
}

} // namespace plat
