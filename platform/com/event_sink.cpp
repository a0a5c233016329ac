/*
 * Wraps a host's function in a reference-counted dispatch object, so that an Invoke on the object
 * becomes a call of that function. The object is born with one reference, which makeEventSink
 * hands to the returned ComPtr without adding another.
 */
#include <quillet/com/event_sink.h>

#include <atomic>

namespace quillet::com {

namespace {

class EventSink final : public IDispatch {
public:
    explicit EventSink(EventHandler handler)
        : m_handler(std::move(handler))
    {
    }

    HResult QueryInterface(const Guid &riid, void **object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (riid == IUnknown::iid || riid == IDispatch::iid) {
            *object = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        // Decide on the decrement's own result: after it, another thread's Release may already
        // have deleted the object.
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HResult GetIDsOfNames(std::u16string_view, DispId *) override { return DISP_E_UNKNOWNNAME; }
    HResult Invoke(DispId id, InvokeKind, std::span<Variant> args, Variant *) override
    {
        // Calling an empty std::function would throw, so without a handler the event is simply
        // accepted.
        if (m_handler)
            m_handler(id, args);
        return S_OK;
    }
    HResult GetDocumentation(DispId, std::u16string *, std::u16string *) override { return DISP_E_MEMBERNOTFOUND; }

private:
    // Private, so Release is the only way to destroy a sink.
    ~EventSink() = default;
    EventHandler m_handler;
    std::atomic<std::uint32_t> m_refs { 1 };
};

} // namespace

ComPtr<IDispatch> makeEventSink(EventHandler handler)
{
    return ComPtr<IDispatch>::adopt(new EventSink(std::move(handler)));
}

} // namespace quillet::com
