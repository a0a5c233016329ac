#pragma once
// The cache-entry-type mask chosen by the control's seven Boolean properties.

#include <quillet/com/variant.h>

#include <cstdint>

namespace quillet::nimbrel {

struct TypeSelection {
    com::VariantBool editedEntry = com::VARIANT_FALSE;
    com::VariantBool offlineEntry = com::VARIANT_FALSE;
    com::VariantBool onlineEntry = com::VARIANT_FALSE;
    com::VariantBool stickyEntry = com::VARIANT_FALSE;
    com::VariantBool sparseEntry = com::VARIANT_FALSE;
    com::VariantBool cookies = com::VARIANT_FALSE;
    com::VariantBool visitedHistory = com::VARIANT_FALSE;
};

// One flag per property that is True (any non-zero value); the store's
// default filter when none is.
std::uint32_t GetTypeMask(const TypeSelection &selection);

} // namespace quillet::nimbrel
