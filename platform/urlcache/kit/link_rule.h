#pragma once
// The one rule for symbolic links in a home, for every engine, folder and
// file, and the same for listing and deleting: a link is followed only when
// what it leads to belongs to the user who owns the home. People move caches
// and profiles to other disks with links, and those keep working; a link to
// anyone else's file or folder (root examining a user's home included) leads
// nowhere: nothing behind it is listed or changed. When another home is read,
// nothing of the caller's own home is reached from it either.
//
// The folders of the home context (the home and its XDG folders) are where
// the walk starts and are taken as they are; every link below them is
// checked. A path outside all of them (an absolute profile path) counts as a
// link itself: what it names must belong to the home's owner.

#include "home_context.h"
#include "unique_fd.h"

#include <string>

namespace quillet::urlcache {

// Whether `path` may be used under the link rule of `home`. A path that is
// not there may not: there is nothing to use. Logs a refusal.
bool followsLinkRule(const HomeContext &home, const std::string &path);

// The folder at `path` opened (read-only, close-on-exec) when it is a folder
// and follows the link rule; invalid otherwise.
UniqueFd openFolder(const HomeContext &home, const std::string &path);

} // namespace quillet::urlcache
