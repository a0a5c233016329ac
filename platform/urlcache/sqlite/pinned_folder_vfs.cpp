#include "pinned_folder_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace quillet::urlcache {

namespace {

constexpr const char *kVfsName = "quillet-pinned-folder";

// A name is used as given: it is absolute and names a folder descriptor, and
// resolving "/proc/self/fd/N" would give back a path of the folder's name.
int fullPathnameAsGiven(sqlite3_vfs *, const char *name, int outSize, char *out)
{
    const std::size_t length = std::strlen(name);
    if (name[0] != '/' || length + 1 > static_cast<std::size_t>(outSize))
        return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

} // namespace

const char *pinnedFolderVfs()
{
    // SQLite keeps a pointer to a registered file system for the life of the
    // process, so it lives in static storage; it is registered once.
    static sqlite3_vfs vfs {};
    static std::once_flag registered;
    std::call_once(registered, [] {
        const sqlite3_vfs *unixVfs = sqlite3_vfs_find("unix");
        if (unixVfs == nullptr)
            return;
        vfs = *unixVfs;
        vfs.pNext = nullptr;
        vfs.zName = kVfsName;
        vfs.xFullPathname = fullPathnameAsGiven;
        sqlite3_vfs_register(&vfs, 0);
    });
    return kVfsName;
}

std::string pinnedPath(int folderFd, std::string_view file)
{
    std::string path = "/proc/self/fd/" + std::to_string(folderFd);
    path += '/';
    path += file;
    return path;
}

} // namespace quillet::urlcache
