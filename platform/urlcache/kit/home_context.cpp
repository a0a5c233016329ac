#include "home_context.h"

#include "paths.h"

#include <sys/stat.h>

#include <utility>

namespace quillet::urlcache {

HomePaths HomePaths::forHome(const std::string &home)
{
    return HomePaths { home, home + "/.config", home + "/.cache", home + "/.local/share" };
}

HomeContext::HomeContext(HomePaths paths, uid_t owner, std::string excludedFolder)
    : m_paths(std::move(paths))
    , m_owner(owner)
    , m_excludedFolder(std::move(excludedFolder))
{
}

uid_t ownerOfHome(const std::string &home, uid_t fallback)
{
    struct stat st { };
    if (home.empty() || ::stat(home.c_str(), &st) != 0)
        return fallback;
    return st.st_uid;
}

HomeContext HomeContext::otherHome(const std::string &home, const std::string &callerHome)
{
    std::string excluded = realPathOf(callerHome);
    // A home read from inside the caller's own (a copy kept there) still reads
    // itself; only what lies outside it is kept out.
    if (excluded == "/" || isWithinFolder(home, excluded))
        excluded.clear();
    // Nobody (-1) owns a home whose owner cannot be read: no link is followed then.
    return HomeContext(HomePaths::forHome(home), ownerOfHome(home, static_cast<uid_t>(-1)), std::move(excluded));
}

} // namespace quillet::urlcache
