#pragma once
// The property storage a host hands to a control to load and save its design.

#include "types.h"
#include "variant.h"

#include <string_view>

namespace quillet::com {

class IPropertyBag {
public:
    // Names are matched without regard to letter case. A missing name reads as
    // `defaultValue` when one is given, else fails with E_INVALIDARG.
    virtual HResult Read(std::u16string_view name, Variant *value, const Variant *defaultValue) = 0;
    virtual HResult Write(std::u16string_view name, const Variant &value) = 0;

protected:
    ~IPropertyBag() = default;
};

} // namespace quillet::com
