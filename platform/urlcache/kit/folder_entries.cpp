#include "folder_entries.h"

#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace quillet::urlcache {

FolderListing::FolderListing(int folderFd)
{
    adopt(::dup(folderFd)); // fdopendir takes the descriptor over
    if (m_dir)
        ::rewinddir(m_dir.get()); // a copy shares its position with the caller's descriptor
}

FolderListing::FolderListing(const std::string &path)
{
    adopt(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void FolderListing::adopt(int fd)
{
    UniqueFd owned(fd);
    if (!owned.isValid())
        return;
    m_dir.reset(::fdopendir(owned.get()));
    if (m_dir)
        (void)owned.release();
}

const dirent *FolderListing::next()
{
    if (!m_dir)
        return nullptr;
    while (const dirent *item = ::readdir(m_dir.get())) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            return item;
    }
    return nullptr;
}

int FolderListing::descriptor() const
{
    return m_dir ? ::dirfd(m_dir.get()) : -1;
}

bool isFolderEntry(int folderFd, const dirent &item)
{
    if (item.d_type != DT_UNKNOWN)
        return item.d_type == DT_DIR;
    struct stat st { };
    return ::fstatat(folderFd, item.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool forEachFolderEntry(int folderFd, const std::function<void(std::string_view name, bool isFolder)> &visit)
{
    FolderListing listing(folderFd);
    if (!listing.isOpen())
        return false;
    while (const dirent *item = listing.next())
        visit(item->d_name, isFolderEntry(folderFd, *item));
    return true;
}

} // namespace quillet::urlcache
