#pragma once
// register / unregister: loads a control library and calls its own
// DllRegisterServer or DllUnregisterServer, which write or remove its
// registration in this user's registration folder.

#include <QString>

namespace quillet::cli {

struct CommandResult {
    int exitStatus = 0;
    QString message; // for standard output on success, standard error otherwise
};

CommandResult registerLibrary(const QString &path, bool unregister);

} // namespace quillet::cli
