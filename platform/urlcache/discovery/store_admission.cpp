#include "store_admission.h"

#include "../kit/link_rule.h"
#include "../kit/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace quillet::urlcache {

StoreAdmission::StoreAdmission(HomeContext home)
    : m_walk(std::move(home))
{
}

std::string StoreAdmission::allowed(const std::string &path) const
{
    std::string real = m_walk.realPathIfFollowed(path);
    // The root of the file system is never a store, whoever owns it.
    return real == "/" ? std::string() : real;
}

std::string StoreAdmission::admit(const std::string &path)
{
    std::string real = allowed(path);
    return admitReal(real) ? real : std::string();
}

bool StoreAdmission::admitReal(const std::string &real)
{
    return !real.empty() && m_admitted.insert(real).second;
}

std::string StoreAdmission::allowedFileIn(const std::string &realFolder, const std::string &relative) const
{
    if (realFolder.empty() || relative.empty())
        return {};
    std::string path = realFolder;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        path.append(1, '/').append(relative, start, slash - start);
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode)) {
            // A link on the way: where it leads decides.
            const std::string full = realFolder + '/' + relative;
            return isRegularFilePath(full) ? allowed(full) : std::string();
        }
        if (slash == relative.size())
            return S_ISREG(st.st_mode) ? path : std::string();
        start = slash + 1;
    }
    return {};
}

bool StoreAdmission::wasAdmittedReal(const std::string &real) const
{
    return m_admitted.count(real) != 0;
}

} // namespace quillet::urlcache
