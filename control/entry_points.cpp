// The four standard entry points of the control library. Each hands over to
// the component-hosting layer with this library's registration data.

#include "nimbrel.h"

#include <quillet/nimbrel.h>

#include <quillet/com/module.h>
#include <quillet/com/registration.h>
#include <quillet/host/shown_store.h>

#include <atomic>

using namespace quillet;
using com::Guid;
using com::HResult;

namespace {

// Moved up and down by LockServer and read by DllCanUnloadNow, which answers S_OK only at exactly
// zero, so each lock needs its matching unlock.
std::atomic<int> g_serverLocks { 0 };

// A text that does not parse gives a default Guid instead of an error.
Guid guid(const char *text)
{
    return Guid::parse(text).value_or(Guid {});
}

// Registering and unregistering both build their data here, so the two calls work on the same ids
// and names.
com::RegistrationData registrationData()
{
    com::RegistrationData data;
    data.progId = nimbrel::kProgId;
    data.clsid = guid(nimbrel::kClassId);
    data.className = "Nimbrel";
    data.isControl = true;
    data.threadingModel = "Apartment";
    data.miscStatus = nimbrel::kMiscStatus;
    data.toolboxBitmap = 30000;
    data.typeLibId = guid(nimbrel::kTypeLibraryId);
    data.typeLibName = "prjNimbrel";
    data.typeLibVersion = nimbrel::kTypeLibraryVersion;
    data.typeLibLocale = 1033;
    data.defaultInterface = { guid(nimbrel::kInterfaceId), "_Nimbrel" };
    data.eventInterface = { guid(nimbrel::kEventInterfaceId), "__Nimbrel" };
    return data;
}

// Holds no state of its own: the one static instance serves every class request, and creating a
// control leaves nothing behind in it.
class NimbrelFactory final : public com::IClassFactory {
public:
    HResult QueryInterface(const Guid &riid, void **object) override
    {
        if (object == nullptr)
            return com::E_POINTER;
        if (riid == com::IUnknown::iid || riid == com::IClassFactory::iid) {
            *object = static_cast<com::IClassFactory *>(this);
            AddRef();
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    // The factory is a static object of the library: counting is not needed.
    std::uint32_t AddRef() override { return 2; }
    // The fixed count never reaches zero, so a caller's last Release does not end the static
    // object.
    std::uint32_t Release() override { return 1; }

    HResult CreateInstance(com::IUnknown *outer, const Guid &riid, void **object) override
    {
        if (object == nullptr)
            return com::E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return com::CLASS_E_NOAGGREGATION;
        // The program's `main` chose the home it shows; a host that did not
        // gets its user's own, as the per-user cache it asked for.
        host::showOwnHomeUnlessChosen();
        // QueryInterface takes the caller's reference, and the Release after it gives up the one
        // this function holds. It runs on failure too, so a control that refuses the interface is
        // not left alive.
        nimbrel::Nimbrel *control = nimbrel::Nimbrel::create();
        const HResult hr = control->QueryInterface(riid, object);
        control->Release();
        return hr;
    }
    HResult LockServer(bool lock) override
    {
        g_serverLocks += lock ? 1 : -1;
        return com::S_OK;
    }
};

NimbrelFactory g_factory;

} // namespace

extern "C" {

__attribute__((visibility("default"))) HResult DllGetClassObject(const Guid *clsid, const Guid *iid, void **object)
{
    if (clsid == nullptr || iid == nullptr || object == nullptr)
        return com::E_POINTER;
    *object = nullptr;
    // The class is checked before the factory is asked, and the output is already null by then, so
    // a foreign class id leaves the caller with a null pointer.
    if (*clsid != guid(nimbrel::kClassId))
        return com::CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(*iid, object);
}

__attribute__((visibility("default"))) HResult DllCanUnloadNow()
{
    // Live controls and server locks each keep the library loaded: one control with no locks still
    // gives S_FALSE.
    return nimbrel::Nimbrel::liveObjects() == 0 && g_serverLocks == 0 ? com::S_OK : com::S_FALSE;
}

__attribute__((visibility("default"))) HResult DllRegisterServer()
{
    // The path to register is looked up from the address of a function inside this library, so the
    // host's own path is not taken by mistake.
    return com::registerServer(
        registrationData(), com::modulePathOf(reinterpret_cast<const void *>(&DllRegisterServer)));
}

__attribute__((visibility("default"))) HResult DllUnregisterServer()
{
    return com::unregisterServer(registrationData());
}
}
