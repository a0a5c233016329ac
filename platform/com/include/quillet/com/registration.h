#pragma once
// Registration of component libraries for this user: one file per class in
// the per-user registration folder, written by DllRegisterServer and removed
// by DllUnregisterServer, read when a host creates an object by identifier.

#include "types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillet::com {

struct InterfaceInfo {
    Guid id;
    std::string name;
};

// What a library says about the one class it serves.
struct RegistrationData {
    std::string progId; // component identifier, e.g. "library.Class"
    Guid clsid;
    std::string className;
    bool isControl = false;
    std::string threadingModel; // "Apartment"
    std::uint32_t miscStatus = 0;
    int toolboxBitmap = 0; // resource identifier of the toolbox picture
    Guid typeLibId;
    std::string typeLibName;
    std::string typeLibVersion;
    std::uint32_t typeLibLocale = 0;
    InterfaceInfo defaultInterface;
    InterfaceInfo eventInterface;
};

// A registration as found on disk.
struct Registration {
    RegistrationData data;
    std::string libraryPath; // absolute
    std::string file; // the registration file it came from
};

// $XDG_DATA_HOME/quillet/components, else ~/.local/share/quillet/components.
std::string registrationFolder();

HResult registerServer(const RegistrationData &data, const std::string &libraryPath);
HResult unregisterServer(const RegistrationData &data);

// Looks a class up by component identifier or by class identifier ("{...}"):
// first in the per-user folder, then beside the running program, where a
// build or an installation may leave a registration with a relative library
// path, then in quillet/components under each folder of $XDG_DATA_DIRS
// (/usr/local/share and /usr/share when unset), where a package installs it.
std::optional<Registration> findRegistration(std::string_view progIdOrClsid);
// Reads one registration file.
std::optional<Registration> readRegistration(const std::string &file);

} // namespace quillet::com
