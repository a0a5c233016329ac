#pragma once
// The types the main window lists in the window benchmarks: none ticked, the
// store's default set (every kind).

#include <quillet/com/dispatch.h>
#include <quillet/com/variant.h>
#include <quillet/nimbrel.h>

#include <span>

namespace quillet::bench {

inline void listEveryKind(com::IDispatch &control)
{
    using namespace quillet::nimbrel;
    for (const com::DispId property : { DISPID_EditedEntry, DISPID_OfflineEntry, DISPID_OnlineEntry, DISPID_StickyEntry,
             DISPID_SparseEntry, DISPID_Cookies, DISPID_VisitedHistory }) {
        com::Variant value = com::Variant::fromBool(com::VARIANT_FALSE);
        control.Invoke(property, com::InvokeKind::PropertyPut, std::span(&value, 1), nullptr);
    }
}

} // namespace quillet::bench
