/*
 * Maps one library path to an exit status and a message: 2 when the file is missing or could not
 * be used, 1 when its entry point was called and returned a failure, 0 otherwise.
 */
#include "library_registration.h"

#include <quillet/com/module.h>
#include <quillet/com/registration.h>

#include <QFileInfo>

namespace quillet::cli {

CommandResult registerLibrary(const QString &path, bool unregister)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return { 2, QStringLiteral("%1: no such file").arg(path) };
    const QString absolute = file.absoluteFilePath();
    std::string problem;
    const com::HResult hr = com::callRegistrationEntryPoint(absolute.toStdString(), unregister, &problem);
    // Tested before the result code, because a filled problem text selects status 2 whatever that
    // code says.
    if (!problem.empty())
        return { 2, QStringLiteral("%1 could not be used: %2").arg(absolute, QString::fromStdString(problem)) };
    const char *entryPoint = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // The unsigned cast and zero padding give eight hex digits: a result of 5 reads 0x00000005.
    if (com::failed(hr))
        return { 1,
            QStringLiteral("%1 of %2 failed (error 0x%3)")
                .arg(QLatin1String(entryPoint), absolute)
                .arg(static_cast<unsigned>(hr), 8, 16, QLatin1Char('0')) };
    const QString folder = QString::fromStdString(com::registrationFolder());
    return { 0,
        unregister ? QStringLiteral("unregistered %1 from %2").arg(absolute, folder)
                   : QStringLiteral("registered %1 in %2").arg(absolute, folder) };
}

} // namespace quillet::cli
