#pragma once
// A property storage held in memory, in the order names were first written;
// names match without regard to letter case. It can be saved as text and
// loaded again: one "name = value" line each, with value True, False, a
// decimal number or a text in double quotes.

#include "property_bag.h"

#include <string>
#include <utility>
#include <vector>

namespace quillet::com {

class MemoryPropertyBag final : public IPropertyBag {
public:
    HResult Read(std::u16string_view name, Variant *value, const Variant *defaultValue) override;
    HResult Write(std::u16string_view name, const Variant &value) override;

    bool contains(std::u16string_view name) const;
    const std::vector<std::pair<std::u16string, Variant>> &items() const { return m_items; }

    std::string toText() const;
    // Lines it cannot read are left out.
    static MemoryPropertyBag fromText(std::string_view text);

private:
    std::vector<std::pair<std::u16string, Variant>> m_items;
};

} // namespace quillet::com
