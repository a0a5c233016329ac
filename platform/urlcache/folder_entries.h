#pragma once
// The names in one open folder, read once, in the folder's own order (reading
// files in that order is the quickest).

#include <functional>
#include <string_view>

namespace quillet::urlcache {

// Calls `visit` with the name of every entry of the open folder `folderFd`
// except "." and ".."; the descriptor stays open and usable. `isFolder` is
// true for a sub-folder, false for anything else (a link to a folder too).
// False when the folder cannot be read.
bool forEachFolderEntry(int folderFd, const std::function<void(std::string_view name, bool isFolder)> &visit);

} // namespace quillet::urlcache
