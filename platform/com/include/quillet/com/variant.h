#pragma once
// A value passed through a dispatch interface or kept in a property storage.

#include <cstdint>
#include <optional>
#include <string>

namespace quillet::com {

// A Boolean as dispatch interfaces carry it: 16 bits, 0 False, -1 True; any
// non-zero value counts as True.
using VariantBool = std::int16_t;
inline constexpr VariantBool VARIANT_TRUE = -1;
inline constexpr VariantBool VARIANT_FALSE = 0;

enum class VarType : std::uint16_t {
    Empty = 0,
    I4 = 3,
    String = 8,
    Bool = 11,
    StringRef = 0x4008, // a string passed by reference: the callee may change it
};

class Variant {
public:
    Variant() = default;
    static Variant fromBool(VariantBool value);
    static Variant fromInt32(std::int32_t value);
    static Variant fromString(std::u16string value);
    static Variant fromStringRef(std::u16string *target);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    VariantBool boolValue() const { return static_cast<VariantBool>(m_int); }
    std::int32_t int32Value() const { return m_int; }
    const std::u16string &stringValue() const { return m_string; }
    // The string of a String or a StringRef value.
    const std::u16string &text() const { return m_type == VarType::StringRef ? *m_ref : m_string; }
    std::u16string *stringRef() const { return m_ref; }

    friend bool operator==(const Variant &a, const Variant &b);

private:
    VarType m_type = VarType::Empty;
    std::int32_t m_int = 0;
    std::u16string m_string;
    std::u16string *m_ref = nullptr;
};

// Reads a value as a Boolean the way the language's conversion does: a
// Boolean as it is, a number non-zero as True, the texts "True" and "False"
// in any case, or a text holding a number. Anything else has no Boolean value.
std::optional<VariantBool> toBoolean(const Variant &value);

} // namespace quillet::com
