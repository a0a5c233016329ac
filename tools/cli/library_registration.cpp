#include "library_registration.h"

#include <quillet/com/module.h>
#include <quillet/com/registration.h>

#include <QFileInfo>

#include <dlfcn.h>

namespace quillet::cli {

namespace {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const QString &path) : m_handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    bool loaded() const { return m_handle != nullptr; }
    void *symbol(const char *name) const { return dlsym(m_handle, name); }

private:
    void *m_handle;
};

} // namespace

CommandResult registerLibrary(const QString &path, bool unregister)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {2, QStringLiteral("%1: no such file").arg(path)};
    const QString absolute = file.absoluteFilePath();
    const LoadedLibrary library(absolute);
    if (!library.loaded())
        return {2, QStringLiteral("%1 could not be loaded: %2").arg(absolute, QString::fromLocal8Bit(dlerror()))};
    const char *entryPoint = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // Both entry points have the same signature.
    const auto call = reinterpret_cast<com::DllRegisterServerFn>(library.symbol(entryPoint));
    if (call == nullptr)
        return {2, QStringLiteral("%1 is not a control library: it has no %2").arg(absolute, QLatin1String(entryPoint))};
    const com::HResult hr = call();
    const QString folder = QString::fromStdString(com::registrationFolder());
    if (com::failed(hr))
        return {1, QStringLiteral("%1 of %2 failed (error 0x%3)")
                       .arg(QLatin1String(entryPoint), absolute)
                       .arg(static_cast<unsigned>(hr), 8, 16, QLatin1Char('0'))};
    return {0, unregister ? QStringLiteral("unregistered %1 from %2").arg(absolute, folder)
                          : QStringLiteral("registered %1 in %2").arg(absolute, folder)};
}

} // namespace quillet::cli
