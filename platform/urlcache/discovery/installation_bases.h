#pragma once
// Where the installed copies of a user's applications keep their files.
//
// An application sees the home through its package. A native one uses $HOME
// and the XDG folders. A snap runs with HOME set to ~/snap/<name>/current (a
// link to the revision folder) and its caches in ~/snap/<name>/common/.cache
// when its package moves XDG_CACHE_HOME there, else in current/.cache; some
// browsers keep their data in `common` itself. A flatpak gets its XDG
// folders inside ~/.var/app/<ID>/ and some keep dot folders there. Each of
// those views is one AppBase, and every engine's discovery runs once per base.
//
// Only the roots of the bases are read here, never the whole home.

#include <urlcache/kit/home_context.h>
#include <urlcache/source/source_origin.h>

#include <string>
#include <vector>

namespace quillet::urlcache {

struct AppBase {
    std::string label; // empty for native applications, else "snap <name>" or "flatpak <ID>"
    HomePaths paths; // the home and XDG folders as the application sees them
    Installation installation = Installation::Native;
    std::string package; // the snap's name or the flatpak's ID; empty for native applications

    // The origin of a store of `application` (a name from applicationName())
    // in this installation; the source fills in its store kind.
    SourceOrigin originOf(std::string engine, std::string application, std::string profile) const;
};

// The native base first, then every snap and every flatpak under the home.
std::vector<AppBase> appBases(const HomeContext &home);

} // namespace quillet::urlcache
