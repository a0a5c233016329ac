#pragma once
// A host's handler for a control's event interface, as a dispatch object that
// forwards every event to a function.

#include "dispatch.h"

#include <functional>

namespace quillet::com {

using EventHandler = std::function<void(DispId id, std::span<Variant> args)>;

// The sink answers Invoke with the handler and S_OK; it has no members to look up.
ComPtr<IDispatch> makeEventSink(EventHandler handler);

} // namespace quillet::com
