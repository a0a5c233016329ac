#pragma once
// Rewrites a file of a store in one step: the new content goes to a file
// beside it, which then takes its place with one rename, so a reader sees the
// old file or the new one whole. The new file keeps the old one's owner,
// group and mode: a jar rewritten by root examining a user's home stays the
// user's, readable by the user's browser as before.

#include <cstddef>
#include <span>
#include <string>

namespace quillet::urlcache {

// Puts `bytes` in place of the regular file `name` (not a link) inside the
// open folder `folderFd`, writing first to `temporaryName` in the same
// folder. False, with the old file untouched and no temporary file left,
// when the old file is not a regular file, a step fails, or the old owner
// and group cannot be given to the new file.
bool replaceFileAt(
    int folderFd, const std::string &name, std::span<const std::byte> bytes, const std::string &temporaryName);

} // namespace quillet::urlcache
