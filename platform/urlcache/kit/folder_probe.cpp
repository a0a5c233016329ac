#include "folder_probe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

namespace quillet::urlcache {

FolderProbe::FolderProbe(std::string folder)
    : m_folder(std::move(folder))
    , m_fd(-1)
{
}

bool FolderProbe::statAt(const std::string &relative, struct stat &st) const
{
    if (!m_opened) {
        m_opened = true;
        if (!m_folder.empty())
            m_fd = UniqueFd(::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return m_fd.isValid() && !relative.empty() && relative.front() != '/'
        && ::fstatat(m_fd.get(), relative.c_str(), &st, 0) == 0;
}

bool FolderProbe::exists(const std::string &relative) const
{
    struct stat st { };
    return statAt(relative, st);
}

bool FolderProbe::isFolder(const std::string &relative) const
{
    struct stat st { };
    return statAt(relative, st) && S_ISDIR(st.st_mode);
}

bool FolderProbe::isRegularFile(const std::string &relative) const
{
    struct stat st { };
    return statAt(relative, st) && S_ISREG(st.st_mode);
}

} // namespace quillet::urlcache
