/*
 * Finds a class's registration, loads its library with the dynamic loader and creates objects
 * through the library's class factory. One process-wide table owns the loaded libraries, keyed by
 * path, so repeated requests share a handle. Libraries loaded only to register or unregister enter
 * the same table, and an entry leaves it when freeUnusedLibraries gets S_OK from the library.
 */
#include <quillet/com/module.h>

#include <quillet/com/registration.h>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace quillet::com {

namespace {

// One loaded library; closed when the owner goes.
class LibraryHandle {
public:
    // Takes over the dlopen handle, so the caller must not close it.
    explicit LibraryHandle(void *handle)
        : m_handle(handle)
    {
    }
    ~LibraryHandle()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    // A copy would close the same handle twice.
    LibraryHandle(const LibraryHandle &) = delete;
    LibraryHandle &operator=(const LibraryHandle &) = delete;
    void *symbol(const char *name) const { return dlsym(m_handle, name); }

private:
    void *m_handle;
};

// Libraries stay loaded while they may hold objects; freeUnusedLibraries asks them.
class LoadedLibraries {
public:
    // Null when the library cannot be loaded, with the loader's reason in `problem` if given.
    LibraryHandle *load(const std::string &path, std::string *problem = nullptr)
    {
        // Held over both look-up and insertion, so two threads asking for the same path cannot
        // each open it and add it.
        std::lock_guard guard(m_lock);
        auto it = m_libraries.find(path);
        if (it == m_libraries.end()) {
            // RTLD_NOW makes an unresolved function symbol fail here rather than at a later call.
            // RTLD_LOCAL keeps the library's symbols out of the resolution of others, which
            // matters as component libraries export the same entry point names.
            void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                // dlerror clears its message when read, so it is called once and the result kept.
                const char *reason = dlerror();
                if (problem != nullptr)
                    *problem = reason != nullptr ? reason : "the library could not be loaded";
                return nullptr;
            }
            it = m_libraries.emplace(path, std::make_unique<LibraryHandle>(handle)).first;
        }
        // The table keeps ownership; the pointer holds only until freeUnused erases the entry.
        return it->second.get();
    }
    void freeUnused()
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_libraries.begin(); it != m_libraries.end();) {
            auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(it->second->symbol("DllCanUnloadNow"));
            // A library without the entry point, or one answering anything but S_OK, stays loaded.
            // Erasing destroys the handle, which closes the library, and yields the next iterator.
            if (canUnload != nullptr && canUnload() == S_OK)
                it = m_libraries.erase(it);
            else
                ++it;
        }
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::unique_ptr<LibraryHandle>> m_libraries;
};

LoadedLibraries &libraries()
{
    static LoadedLibraries instance;
    return instance;
}

} // namespace

HResult createObject(std::string_view progIdOrClsid, const Guid &riid, void **object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const std::optional<Registration> registration = findRegistration(progIdOrClsid);
    if (!registration)
        return REGDB_E_CLASSNOTREG;
    LibraryHandle *library = libraries().load(registration->libraryPath);
    if (library == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(library->symbol("DllGetClassObject"));
    if (getClassObject == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    ComPtr<IClassFactory> factory;
    const HResult hr = getClassObject(&registration->data.clsid, &IClassFactory::iid, factory.receive());
    // A success code without a factory also counts as failure; a failing code is passed on as it
    // is.
    if (failed(hr) || !factory)
        return failed(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
    return factory->CreateInstance(nullptr, riid, object);
}

HResult callRegistrationEntryPoint(const std::string &libraryPath, bool unregister, std::string *problem)
{
    std::string reason;
    LibraryHandle *library = libraries().load(libraryPath, &reason);
    const char *name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // Both entry points take nothing and return an HResult.
    const auto entryPoint = library != nullptr ? reinterpret_cast<DllRegisterServerFn>(library->symbol(name)) : nullptr;
    // Set only when loading worked; otherwise `reason` already holds the loader's message.
    if (library != nullptr && entryPoint == nullptr)
        reason = std::string("it is not a component library: it has no ") + name;
    if (entryPoint == nullptr) {
        if (problem != nullptr)
            *problem = reason;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return entryPoint();
}

void freeUnusedLibraries()
{
    libraries().freeUnused();
}

std::string modulePathOf(const void *address)
{
    Dl_info info {};
    // dladdr returns 0 when no loaded object contains the address; the result is then an empty
    // path.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

} // namespace quillet::com
