/*
 * Keeps named values in a vector and converts them to and from lines of text. Reading, writing and
 * testing a name all scan the vector with sameName, so look-up ignores case and takes time in
 * proportion to the number of items. fromText rebuilds a bag through Write, so loaded lines obey
 * the same rules as direct writes.
 */
#include <quillet/com/memory_property_bag.h>

#include <QString>
#include <QStringList>

#include <algorithm>

namespace quillet::com {

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString &text)
{
    // The size is passed explicitly, so a NUL inside the text does not cut it short.
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()));
}

bool sameName(std::u16string_view a, std::u16string_view b)
{
    return toQString(a).compare(toQString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

HResult MemoryPropertyBag::Read(std::u16string_view name, Variant *value, const Variant *defaultValue)
{
    if (value == nullptr)
        return E_POINTER;
    const auto it
        = std::find_if(m_items.begin(), m_items.end(), [&](const auto &item) { return sameName(item.first, name); });
    if (it != m_items.end()) {
        *value = it->second;
        return S_OK;
    }
    // Without a default the call fails and leaves `*value` untouched.
    if (defaultValue == nullptr)
        return E_INVALIDARG;
    *value = *defaultValue;
    return S_OK;
}

HResult MemoryPropertyBag::Write(std::u16string_view name, const Variant &value)
{
    if (name.empty())
        return E_INVALIDARG;
    // A string passed by reference is stored as its text.
    const Variant stored = value.type() == VarType::StringRef ? Variant::fromString(value.text()) : value;
    const auto it
        = std::find_if(m_items.begin(), m_items.end(), [&](const auto &item) { return sameName(item.first, name); });
    // Overwriting keeps the item's position and the spelling of its first write: after "Width" and
    // then "WIDTH", one item named "Width" holds the second value.
    if (it != m_items.end())
        it->second = stored;
    else
        m_items.emplace_back(std::u16string(name), stored);
    return S_OK;
}

bool MemoryPropertyBag::contains(std::u16string_view name) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto &item) { return sameName(item.first, name); });
}

std::string MemoryPropertyBag::toText() const
{
    QString out;
    for (const auto &[name, value] : m_items) {
        out += toQString(name) + QStringLiteral(" = ");
        switch (value.type()) {
        case VarType::Bool:
            out += value.boolValue() != 0 ? QStringLiteral("True") : QStringLiteral("False");
            break;
        case VarType::I4:
            out += QString::number(value.int32Value());
            break;
        case VarType::String:
        case VarType::StringRef: {
            QString text = toQString(value.text());
            // Backslashes must be doubled first, or those added for quotes and line breaks would
            // be doubled too. The text a"b becomes a\"b, and a line break becomes \n, so a value
            // stays on its one line.
            text.replace(u'\\', QStringLiteral("\\\\"))
                .replace(u'"', QStringLiteral("\\\""))
                .replace(u'\n', QStringLiteral("\\n"));
            out += u'"' + text + u'"';
            break;
        }
        // Nothing follows the equals sign, and fromText skips such a line.
        case VarType::Empty:
            break;
        }
        out += u'\n';
    }
    return out.toStdString();
}

MemoryPropertyBag MemoryPropertyBag::fromText(std::string_view text)
{
    MemoryPropertyBag bag;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const QString &line : all.split(u'\n')) {
        // The first equals sign splits the line, so a value may contain more of them.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString raw = line.mid(eq + 1).trimmed();
        if (name.isEmpty())
            continue;
        Variant value;
        bool isNumber = false;
        // A number outside the int range fails here and its line is dropped. A quoted "12" also
        // fails, because the quotes are still in `raw`, and so stays a text.
        const int number = raw.toInt(&isNumber);
        if (raw.compare(u"True", Qt::CaseInsensitive) == 0)
            value = Variant::fromBool(VARIANT_TRUE);
        else if (raw.compare(u"False", Qt::CaseInsensitive) == 0)
            value = Variant::fromBool(VARIANT_FALSE);
        else if (isNumber)
            value = Variant::fromInt32(number);
        else if (raw.size() >= 2 && raw.front() == u'"' && raw.back() == u'"') {
            QString unquoted;
            const QString body = raw.mid(1, raw.size() - 2);
            for (qsizetype i = 0; i < body.size(); ++i) {
                // Undoes toText's escapes from left to right: n after a backslash gives a line
                // break, any other character stands for itself. A lone backslash at the end is
                // kept.
                if (body[i] == u'\\' && i + 1 < body.size()) {
                    ++i;
                    unquoted += body[i] == u'n' ? QChar(u'\n') : body[i];
                } else {
                    unquoted += body[i];
                }
            }
            value = Variant::fromString(toU16(unquoted));
        } else {
            continue;
        }
        // When a name occurs twice, the later line's value wins in the earlier line's place.
        bag.Write(toU16(name), value);
    }
    return bag;
}

} // namespace quillet::com
