#pragma once
// Whether another live process of a user holds files of a store open.
//
// Browsers guard their profiles with a lock file; Electron, QtWebEngine and
// WebKitGTK applications do not. For those a store is "in use" exactly while a
// live process of the same user has one of its files open, which /proc shows:
// every /proc/<pid>/fd/<n> is a link to the open file's path.

#include <string>
#include <sys/types.h>
#include <vector>

namespace quillet::urlcache {

// True when a process other than this one, running as `owner`, holds open a
// file that is one of `paths` or lies under one of them (paths are folders or
// files; links in them are resolved first, as /proc reports resolved paths).
// Paths that do not exist are ignored.
bool heldOpenByOtherProcess(const std::vector<std::string> &paths, uid_t owner);

} // namespace quillet::urlcache
