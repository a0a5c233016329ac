/*
 * Looks for the first character that needs an escape and returns the input as it is when there is
 * none; otherwise rebuilds the text in the caller's buffer from there.
 */
#include "control_escape.h"

namespace quillet::rows {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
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
    // This view points into the caller's buffer, so it holds only until that buffer changes, as in
    // the next call that escapes into it.
    return buffer;
}

} // namespace quillet::rows
