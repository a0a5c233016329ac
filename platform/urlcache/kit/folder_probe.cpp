/*
 * Answers each question with one fstatat() relative to a folder descriptor kept in a map; the
 * public checks differ only in link handling and the file type they accept.
 */
#include "folder_probe.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quillet::urlcache {

bool FolderProbe::statAt(const std::string &folder, const std::string &relative, int flags, struct stat &st)
{
    // fstatat() ignores the folder when given an absolute path, so one is refused here.
    if (folder.empty() || relative.empty() || relative.front() == '/')
        return false;
    // A folder that fails to open keeps its invalid descriptor in the map and is not tried again
    // by this probe.
    auto [opened, added] = m_folders.try_emplace(folder);
    if (added)
        opened->second = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return opened->second.isValid() && ::fstatat(opened->second.get(), relative.c_str(), &st, flags) == 0;
}

bool FolderProbe::exists(const std::string &folder, const std::string &relative)
{
    struct stat st { };
    return statAt(folder, relative, 0, st);
}

bool FolderProbe::isFolder(const std::string &folder, const std::string &relative)
{
    struct stat st { };
    return statAt(folder, relative, 0, st) && S_ISDIR(st.st_mode);
}

bool FolderProbe::isRegularFile(const std::string &folder, const std::string &relative)
{
    struct stat st { };
    return statAt(folder, relative, 0, st) && S_ISREG(st.st_mode);
}

bool FolderProbe::isPlainFile(const std::string &folder, const std::string &relative)
{
    struct stat st { };
    return statAt(folder, relative, AT_SYMLINK_NOFOLLOW, st) && S_ISREG(st.st_mode);
}

} // namespace quillet::urlcache
