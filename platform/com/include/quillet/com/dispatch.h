#pragma once
// Late-bound calls: members looked up by name and called by dispatch identifier.

#include "unknown.h"
#include "variant.h"

#include <span>
#include <string>
#include <string_view>

namespace quillet::com {

class IDispatch : public IUnknown {
public:
    static constexpr Guid iid { 0x5B0E2F31, 0x7C6A, 0x4E51, { 0x9B, 0x1E, 0x2A, 0x61, 0x0C, 0x4D, 0x7E, 0x03 } };
    // Names are matched without regard to letter case.
    virtual HResult GetIDsOfNames(std::u16string_view name, DispId *id) = 0;
    // Arguments in declaration order. For PropertyPut the one argument is the
    // new value. `result` may be null when the caller does not want it.
    virtual HResult Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant *result) = 0;
    // The member's name and help text, as its type information describes it.
    virtual HResult GetDocumentation(DispId id, std::u16string *name, std::u16string *helpText) = 0;

protected:
    ~IDispatch() = default;
};

} // namespace quillet::com
