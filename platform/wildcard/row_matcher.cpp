/*
 * Brings one row text of any string encoding to UTF-16, upper-cased if asked, and hands it to the
 * compiled pattern. UTF-16 and Latin-1 texts to be folded go through one template that folds ASCII
 * into a buffer kept between rows; other encodings are converted to a QString first. Because that
 * buffer is rewritten from row to row, one matcher must not serve two threads at once.
 */
#include "row_matcher.h"

#include <QString>
#include <QUtf8StringView>

#include <type_traits>

namespace plat {

template <typename Char> bool RowMatcher::matchesFolded(const Char *text, qsizetype size)
{
    m_buffer.resize(static_cast<std::size_t>(size)); // keeps its capacity between rows
    char16_t *out = m_buffer.data();
    for (qsizetype i = 0; i < size; ++i) {
        // Going through the unsigned type keeps a Latin-1 byte such as 0xE9 at 0x00E9; a signed
        // char would widen to 0xFFE9.
        const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        if (c >= 0x80) {
            // Beyond ASCII, upper-casing may change the length (a sharp s
            // becomes two letters): take Qt's whole-text mapping.
            if constexpr (std::is_same_v<Char, char16_t>)
                return m_pattern.matches(QStringView(text, size).toString().toUpper());
            else
                return m_pattern.matches(QLatin1StringView(text, size).toString().toUpper());
        }
        out[i] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
    }
    return m_pattern.matches(QStringView(m_buffer.data(), size));
}

bool RowMatcher::matches(QAnyStringView text, bool upperCase)
{
    return text.visit([&](auto view) -> bool {
        using View = decltype(view);
        // UTF-16 that needs no folding is matched where it lies, without a copy.
        if constexpr (std::is_same_v<View, QStringView>) {
            return upperCase ? matchesFolded(view.utf16(), view.size()) : m_pattern.matches(view);
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            if (upperCase)
                return matchesFolded(view.data(), view.size());
            // Latin-1 widens code for code to UTF-16.
            m_buffer.resize(static_cast<std::size_t>(view.size()));
            for (qsizetype i = 0; i < view.size(); ++i)
                m_buffer[static_cast<std::size_t>(i)] = static_cast<unsigned char>(view.data()[i]);
            return m_pattern.matches(QStringView(m_buffer));
        } else {
            const QString wide = view.toString();
            return m_pattern.matches(upperCase ? wide.toUpper() : wide);
        }
    });
}

} // namespace plat
