/*
 * Builds tagged values, compares them and reads them as a boolean. Each factory sets the tag
 * together with the one member that holds its payload, and comparison and conversion pick what to
 * read by that tag.
 */
#include <quillet/com/variant.h>

#include <QString>

namespace quillet::com {

Variant Variant::fromBool(VariantBool value)
{
    Variant v;
    v.m_type = VarType::Bool;
    v.m_int = value;
    return v;
}

Variant Variant::fromInt32(std::int32_t value)
{
    Variant v;
    v.m_type = VarType::I4;
    v.m_int = value;
    return v;
}

Variant Variant::fromString(std::u16string value)
{
    Variant v;
    v.m_type = VarType::String;
    v.m_string = std::move(value);
    return v;
}

Variant Variant::fromStringRef(std::u16string *target)
{
    Variant v;
    v.m_type = VarType::StringRef;
    // The pointer is stored, not the text, so the target must outlive each later read of this
    // value.
    v.m_ref = target;
    return v;
}

bool operator==(const Variant &a, const Variant &b)
{
    // Kinds are never converted for a comparison: a Bool and an I4 with the same m_int are
    // unequal, and so are a String and a StringRef with equal text.
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case VarType::Empty:
        return true;
    case VarType::I4:
    case VarType::Bool:
        return a.m_int == b.m_int;
    case VarType::String:
    case VarType::StringRef:
        return a.text() == b.text();
    }
    return false;
}

std::optional<VariantBool> toBoolean(const Variant &value)
{
    switch (value.type()) {
    case VarType::Bool:
        return value.boolValue();
    case VarType::I4:
        return value.int32Value() != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    case VarType::String:
    case VarType::StringRef: {
        const QString text
            = QString::fromUtf16(value.text().data(), static_cast<qsizetype>(value.text().size())).trimmed();
        if (text.compare(u"True", Qt::CaseInsensitive) == 0)
            return VARIANT_TRUE;
        if (text.compare(u"False", Qt::CaseInsensitive) == 0)
            return VARIANT_FALSE;
        // Other text counts by its number: " 0.0 " gives VARIANT_FALSE and "-1" VARIANT_TRUE,
        // while "yes" or blank text gives no value.
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return std::nullopt;
    }
    case VarType::Empty:
        break;
    }
    return std::nullopt;
}

} // namespace quillet::com
