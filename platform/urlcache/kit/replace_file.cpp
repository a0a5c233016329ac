#include "replace_file.h"

#include "file_io.h"
#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet::urlcache {

namespace {

// Gives the new file the old one's owner and group. Only root may give a
// file away; anyone else already owns what they create, and may keep a group
// they are not in only by leaving it as it was.
bool takeOwnership(int fd, const struct stat &old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    struct stat created { };
    return ::fstat(fd, &created) == 0 && created.st_uid == old.st_uid && created.st_gid == old.st_gid;
}

} // namespace

bool replaceFileAt(
    int folderFd, const std::string &name, std::span<const std::byte> bytes, const std::string &temporaryName)
{
    struct stat old { };
    if (::fstatat(folderFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return false;
    // O_EXCL with O_NOFOLLOW: never write through a link or into a file
    // someone else put there.
    const int fd
        = ::openat(folderFd, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    UniqueFd file(fd);
    // The mode last: changing the owner clears set-id bits.
    const bool written
        = writeFully(fd, bytes) && takeOwnership(fd, old) && ::fchmod(fd, old.st_mode & 07777) == 0 && ::fsync(fd) == 0;
    file.reset();
    if (!written || ::renameat(folderFd, temporaryName.c_str(), folderFd, name.c_str()) != 0) {
        ::unlinkat(folderFd, temporaryName.c_str(), 0);
        return false;
    }
    return true;
}

} // namespace quillet::urlcache
