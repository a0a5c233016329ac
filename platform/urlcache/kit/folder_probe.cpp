#include "folder_probe.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quillet::urlcache {

namespace {

bool statAt(const UniqueFd &folder, const std::string &relative, struct stat &st)
{
    return folder.isValid() && !relative.empty() && relative.front() != '/'
        && ::fstatat(folder.get(), relative.c_str(), &st, 0) == 0;
}

} // namespace

FolderProbe::FolderProbe(const std::string &folder)
    : m_fd(folder.empty() ? -1 : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
}

bool FolderProbe::exists(const std::string &relative) const
{
    struct stat st { };
    return statAt(m_fd, relative, st);
}

bool FolderProbe::isFolder(const std::string &relative) const
{
    struct stat st { };
    return statAt(m_fd, relative, st) && S_ISDIR(st.st_mode);
}

bool FolderProbe::isRegularFile(const std::string &relative) const
{
    struct stat st { };
    return statAt(m_fd, relative, st) && S_ISREG(st.st_mode);
}

} // namespace quillet::urlcache
