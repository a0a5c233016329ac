#pragma once
// Where the installed copies of a user's applications keep their files, and
// the bounded look into those places that finds stores by what they hold.
//
// An application sees the home through its package. A native one uses $HOME
// and the XDG folders. A snap runs with HOME set to ~/snap/<name>/current (a
// link to the revision folder) and its caches in ~/snap/<name>/common/.cache;
// some browsers keep their data in `common` itself. A flatpak gets its XDG
// folders inside ~/.var/app/<ID>/ and some keep dot folders there. Each of
// those views is one AppBase, and every engine's discovery runs once per base.
//
// Only the roots of the bases and a fixed small depth below them are read,
// never the whole home. Every store is admitted once, by its real path, and
// only where the one link rule (link_rule.h) lets us go: a link or a profile
// path that leads out of the home counts when what it names belongs to the
// home's owner (a cache moved to another disk), never when it is anyone else's.

#include "home_paths.h"

#include <set>
#include <string>
#include <vector>

namespace quillet::urlcache {

struct AppBase {
    std::string label; // empty for native applications, else "snap <name>" or "flatpak <ID>"
    HomePaths paths; // the home and XDG folders as the application sees them
};

// The native base first, then every snap and every flatpak under the home.
std::vector<AppBase> appBases(const HomePaths &user);

// The names of the folders in `folder` (links to folders included), sorted.
// An unreadable or missing folder has none.
std::vector<std::string> subfolderNames(const std::string &folder);

bool isFolderPath(const std::string &path);
bool isRegularFilePath(const std::string &path);
// The resolved path, or empty when it does not exist or cannot be resolved.
std::string realPathOf(const std::string &path);
// `path` is `root` or lies below it.
bool isWithinFolder(const std::string &path, const std::string &root);

// Decides which store folders one discovery may use.
class StoreAdmission {
public:
    StoreAdmission() = default;

    // The real path of `path` when the link rule lets us reach it and it was
    // not admitted before; empty otherwise.
    std::string admit(const std::string &path);
    // The real path of `path` when the link rule lets us reach it (admitted
    // or not); empty otherwise.
    std::string allowed(const std::string &path) const;
    // The real path of the regular file `relative` inside the folder whose
    // real path is `realFolder` (as allowed() gave it): without resolving
    // anything when no link is on the way. Empty when it is not there or a
    // link on the way breaks the link rule.
    std::string allowedFileIn(const std::string &realFolder, const std::string &relative) const;
    // admit() for a real path that allowed() gave.
    bool admitReal(const std::string &real);
    bool wasAdmittedReal(const std::string &real) const;

private:
    std::set<std::string> m_admitted;
};

} // namespace quillet::urlcache
