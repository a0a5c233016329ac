/*
 * Reads a folder in batches of raw directory records. next() steps through the current batch and
 * calls fill() for another once it is used up; forEachFolderEntry() drives that loop and settles
 * each entry's type through isFolderEntry(). The end of the folder and a failed read both come out
 * of next() as null, so a caller cannot tell them apart.
 */
#include "folder_entries.h"

#include "unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace quillet::urlcache {

namespace {

// getdents64 fills the buffer with records of the layout of struct dirent on
// this platform; next() hands them out as such.
static_assert(sizeof(dirent) == sizeof(dirent64) && offsetof(dirent, d_reclen) == offsetof(dirent64, d_reclen)
    && offsetof(dirent, d_type) == offsetof(dirent64, d_type)
    && offsetof(dirent, d_name) == offsetof(dirent64, d_name));

constexpr std::size_t kBufferSize = std::size_t { 32 } * 1024;

} // namespace

FolderListing::FolderListing(int folderFd)
    // A description of its own, at the folder's start: the caller's
    // descriptor keeps its position.
    : m_fd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FolderListing::FolderListing(const std::string &path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

bool FolderListing::fill()
{
    if (!m_fd.isValid())
        return false;
    // Allocated at the first batch, so a folder that did not open costs no buffer.
    if (!m_buffer)
        m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    const ssize_t read = ::getdents64(m_fd.get(), m_buffer.get(), kBufferSize);
    if (read <= 0)
        return false;
    m_filled = static_cast<std::size_t>(read);
    m_position = 0;
    return true;
}

const dirent *FolderListing::next()
{
    for (;;) {
        if (m_position >= m_filled && !fill())
            return nullptr;
        // The entry points into the buffer, so it is good only until a later call refills it.
        const auto *item = reinterpret_cast<const dirent *>(m_buffer.get() + m_position);
        // Records vary in length, and d_reclen leads to the next one. The step comes before the
        // name check, or a skipped "." would come up again forever.
        m_position += item->d_reclen;
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            return item;
    }
}

int FolderListing::descriptor() const
{
    return m_fd.get();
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
