#pragma once
// The four standard entry points of a component library, and the library
// loading behind object creation.

#include "unknown.h"

#include <string>
#include <string_view>

namespace quillet::com {

extern "C" {
using DllGetClassObjectFn = HResult (*)(const Guid *clsid, const Guid *iid, void **object);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();
}

// Creates an object of the class that `progIdOrClsid` names, through its
// registration and its library's DllGetClassObject, and asks it for `iid`.
HResult createObject(std::string_view progIdOrClsid, const Guid &riid, void **object);

template <typename T> ComPtr<T> createObject(std::string_view progIdOrClsid, HResult *result = nullptr)
{
    ComPtr<T> object;
    const HResult hr = createObject(progIdOrClsid, T::iid, object.receive());
    if (result != nullptr)
        *result = hr;
    return object;
}

// Loads the component library at `libraryPath` and calls its own
// DllRegisterServer, or DllUnregisterServer when `unregister`, as a
// registration tool does. When the library cannot be loaded or lacks the
// entry point, returns CLASS_E_CLASSNOTAVAILABLE and says why in `problem`.
HResult callRegistrationEntryPoint(const std::string &libraryPath, bool unregister, std::string *problem);

// Unloads the libraries whose DllCanUnloadNow says they hold no objects.
void freeUnusedLibraries();

// The path of the shared object that holds `address` (a function or variable of it).
std::string modulePathOf(const void *address);

} // namespace quillet::com
