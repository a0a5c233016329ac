/*
 * Lists a folder through a directory stream opened on a duplicate of the caller's descriptor,
 * passing each name on as it is read.
 */
#include "folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace quillet::urlcache {

bool forEachFolderEntry(int folderFd, const std::function<void(std::string_view name, bool isFolder)> &visit)
{
    const int scanFd = ::dup(folderFd); // fdopendir takes the descriptor over
    if (scanFd < 0)
        return false;
    DIR *opened = ::fdopendir(scanFd);
    if (opened == nullptr) {
        ::close(scanFd);
        return false;
    }
    // The duplicate shares its read position with `folderFd`, so without the rewind an earlier
    // pass could leave nothing to list.
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(opened, &::closedir);
    ::rewinddir(opened);
    while (const dirent *item = ::readdir(opened)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = item->d_type == DT_DIR;
        // Some file systems do not report a type; only then is a stat spent, and a failed one
        // counts as no folder.
        if (item->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(folderFd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        visit(name, isFolder);
    }
    return true;
}

} // namespace quillet::urlcache
