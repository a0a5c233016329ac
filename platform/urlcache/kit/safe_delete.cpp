/*
 * The folder path is resolved once, when a SafeFolder is constructed, and later checks and
 * deletions go through that descriptor, so renaming the folder meanwhile does not redirect them.
 * Names pass isPlainFileName before reaching the kernel. A folder that failed to open shows up in
 * each method's return value.
 */
#include "safe_delete.h"

#include "link_rule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillet::urlcache {

bool isPlainFileName(std::string_view name)
{
    // Names go on as C strings, so without the NUL test "a\0b" would reach the kernel as "a".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

SafeFolder::SafeFolder(const HomeContext &home, const std::string &path)
    : m_fd(openFolder(home, path))
{
}

bool SafeFolder::holdsRegularFile(std::string_view name) const
{
    if (!m_fd.isValid() || !isPlainFileName(name))
        return false;
    const std::string plain(name);
    struct stat st { };
    return ::fstatat(m_fd.get(), plain.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool SafeFolder::isAbsentOrRegularFile(std::string_view name) const
{
    if (!m_fd.isValid() || !isPlainFileName(name))
        return false;
    const std::string plain(name);
    struct stat st { };
    // Other errors, such as EACCES, leave the entry unknown and so answer false.
    if (::fstatat(m_fd.get(), plain.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

SafeDeleteResult SafeFolder::removeFile(std::string_view name) const
{
    if (!m_fd.isValid())
        return SafeDeleteResult::Failed;
    if (!isPlainFileName(name))
        return SafeDeleteResult::Refused;
    const std::string plain(name);
    struct stat st { };
    if (::fstatat(m_fd.get(), plain.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? SafeDeleteResult::NotFound : SafeDeleteResult::Failed;
    if (!S_ISREG(st.st_mode))
        return SafeDeleteResult::Refused;
    // unlinkat removes the directory entry itself; even if the name were swapped
    // for a link in between, the link would go, never what it points at.
    if (::unlinkat(m_fd.get(), plain.c_str(), 0) != 0)
        return errno == ENOENT ? SafeDeleteResult::NotFound : SafeDeleteResult::Failed;
    return SafeDeleteResult::Deleted;
}

SafeDeleteResult deleteFileInFolder(const HomeContext &home, const std::string &folder, std::string_view name)
{
    // Checked before opening, so a bad name gives Refused even when the folder cannot be opened;
    // removeFile alone would then say Failed.
    if (!isPlainFileName(name))
        return SafeDeleteResult::Refused;
    const SafeFolder opened(home, folder);
    return opened.removeFile(name);
}

} // namespace quillet::urlcache
