#pragma once
// The names in one folder, read once, in the folder's own order (reading
// files in that order is the quickest). Every folder listing of the browser
// sources goes through here, so the folder is always closed.
//
// The entries are read with getdents64 straight into a buffer of the
// listing's own: a directory stream (opendir, fdopendir) would ask the file
// system for the folder's status and flags first, two more system calls for
// each of the hundreds of folders that one discovery lists.

#include "unique_fd.h"

#include <dirent.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillet::urlcache {

// One pass over a folder's entries, "." and ".." left out.
class FolderListing {
public:
    // Lists the open folder `folderFd` from its start; the descriptor stays
    // open and usable (the listing reads through a copy of it).
    explicit FolderListing(int folderFd);
    // Lists the folder at `path`, following links as opening it by name does.
    explicit FolderListing(const std::string &path);

    bool isOpen() const { return m_fd.isValid(); }
    // The next entry, or null at the end (or when the folder could not be read).
    const dirent *next();
    // The listing's own descriptor, for *at() calls relative to the folder.
    int descriptor() const;

private:
    // Reads the next batch of entries; false at the end or on an error.
    bool fill();

    UniqueFd m_fd;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_filled = 0; // bytes of entries in the buffer
    std::size_t m_position = 0; // where the next entry starts
};

// Whether `item`, listed in the open folder `folderFd`, is a sub-folder (a
// link to a folder is not); asks the file system only when the listing does not tell.
bool isFolderEntry(int folderFd, const dirent &item);

// Calls `visit` with the name of every entry of the open folder `folderFd`
// except "." and ".."; the descriptor stays open and usable. `isFolder` is
// true for a sub-folder, false for anything else (a link to a folder too).
// False when the folder cannot be read.
bool forEachFolderEntry(int folderFd, const std::function<void(std::string_view name, bool isFolder)> &visit);

} // namespace quillet::urlcache
