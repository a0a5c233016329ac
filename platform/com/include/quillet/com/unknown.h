#pragma once
// The base of every component interface: interface look-up and reference
// counting. Objects delete themselves when the last reference is released.

#include "types.h"

#include <utility>

namespace quillet::com {

class IUnknown {
public:
    static constexpr Guid iid { 0x5B0E2F31, 0x7C6A, 0x4E51, { 0x9B, 0x1E, 0x2A, 0x61, 0x0C, 0x4D, 0x7E, 0x01 } };
    virtual HResult QueryInterface(const Guid &riid, void **object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default; // released, never deleted through the interface
};

// Creates instances of one class; handed out by a library's DllGetClassObject.
class IClassFactory : public IUnknown {
public:
    static constexpr Guid iid { 0x5B0E2F31, 0x7C6A, 0x4E51, { 0x9B, 0x1E, 0x2A, 0x61, 0x0C, 0x4D, 0x7E, 0x02 } };
    // `outer` must be null: aggregation is not offered.
    virtual HResult CreateInstance(IUnknown *outer, const Guid &riid, void **object) = 0;
    virtual HResult LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Holds one reference to an interface and releases it when it goes.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    // Takes over a reference the caller already holds.
    static ComPtr adopt(T *raw)
    {
        ComPtr p;
        p.m_raw = raw;
        return p;
    }
    // Adds a reference of its own.
    static ComPtr share(T *raw)
    {
        if (raw != nullptr)
            raw->AddRef();
        return adopt(raw);
    }
    ComPtr(const ComPtr &other)
        : m_raw(other.m_raw)
    {
        if (m_raw != nullptr)
            m_raw->AddRef();
    }
    ComPtr(ComPtr &&other) noexcept
        : m_raw(std::exchange(other.m_raw, nullptr))
    {
    }
    ComPtr &operator=(ComPtr other) noexcept
    {
        std::swap(m_raw, other.m_raw);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset()
    {
        if (T *raw = std::exchange(m_raw, nullptr))
            raw->Release();
    }
    T *get() const { return m_raw; }
    T *operator->() const { return m_raw; }
    explicit operator bool() const { return m_raw != nullptr; }
    // For calls that hand out a new reference through a void** argument.
    void **receive()
    {
        reset();
        return reinterpret_cast<void **>(&m_raw);
    }
    // Asks the object for another of its interfaces.
    template <typename U> ComPtr<U> as() const
    {
        ComPtr<U> other;
        if (m_raw != nullptr)
            m_raw->QueryInterface(U::iid, other.receive());
        return other;
    }

private:
    T *m_raw = nullptr;
};

} // namespace quillet::com
