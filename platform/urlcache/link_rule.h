#pragma once
// The one rule for symbolic links in a home, for every engine, folder and
// file, and the same for listing and deleting: a link is followed only when
// what it leads to belongs to the user who owns the home. People move caches
// and profiles to other disks with links, and those keep working; a link to
// anyone else's file or folder (root examining a user's home included) leads
// nowhere: nothing behind it is listed or changed.
//
// The folders the environment names (the home, $XDG_CONFIG_HOME,
// $XDG_CACHE_HOME) are where the walk starts and are taken as they are;
// every link below them is checked. A path outside all of them (an absolute
// profile path) counts as a link itself: what it names must belong to the
// home's owner.

#include "unique_fd.h"

#include <sys/types.h>

#include <string>

namespace quillet::urlcache {

// The owner of the home folder ($HOME), or no one (-1) when it cannot be found.
uid_t homeOwner();

// Whether `path` may be used under the link rule. Logs a refusal.
bool followsLinkRule(const std::string &path);

// The folder at `path` opened (read-only, close-on-exec) when it is a folder
// and follows the link rule; invalid otherwise.
UniqueFd openFolder(const std::string &path);

} // namespace quillet::urlcache
