#pragma once
// What a host may ask of a control it places: its events, its stored design
// and its size. Sizes are in twips (1440 to the inch).

#include "dispatch.h"
#include "property_bag.h"

namespace quillet::com {

class IControl : public IUnknown {
public:
    static constexpr Guid iid { 0x5B0E2F31, 0x7C6A, 0x4E51, { 0x9B, 0x1E, 0x2A, 0x61, 0x0C, 0x4D, 0x7E, 0x04 } };
    // The host's handler of the control's event interface; null detaches it.
    virtual HResult SetEventSink(IDispatch *sink) = 0;
    virtual HResult ReadProperties(IPropertyBag *bag) = 0;
    virtual HResult WriteProperties(IPropertyBag *bag) = 0;
    // The host asks for a size; the control may settle on another one.
    virtual HResult SetExtent(std::int32_t width, std::int32_t height) = 0;
    virtual HResult GetExtent(std::int32_t *width, std::int32_t *height) = 0;

protected:
    ~IControl() = default;
};

} // namespace quillet::com
