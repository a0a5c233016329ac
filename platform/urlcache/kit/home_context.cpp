#include "home_context.h"

#include "paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace quillet::urlcache {

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgOr(const char *name, const std::string &fallback)
{
    const std::string value = environment(name);
    return !value.empty() && value.front() == '/' ? value : fallback;
}

// The owner of `home`, or `fallback` when it cannot be found.
uid_t ownerOf(const std::string &home, uid_t fallback)
{
    struct stat st { };
    if (home.empty() || ::stat(home.c_str(), &st) != 0)
        return fallback;
    return st.st_uid;
}

} // namespace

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

HomeContext HomeContext::ownHome()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd *entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = entry->pw_dir;
    }
    HomePaths paths = HomePaths::forHome(home);
    paths.configHome = xdgOr("XDG_CONFIG_HOME", paths.configHome);
    paths.cacheHome = xdgOr("XDG_CACHE_HOME", paths.cacheHome);
    paths.dataHome = xdgOr("XDG_DATA_HOME", paths.dataHome);
    return HomeContext(std::move(paths), ownerOf(home, ::geteuid()));
}

HomeContext HomeContext::otherHome(const std::string &home, const std::string &callerHome)
{
    std::string excluded = realPathOf(callerHome);
    // A home read from inside the caller's own (a copy kept there) still reads
    // itself; only what lies outside it is kept out.
    if (excluded == "/" || isWithinFolder(home, excluded))
        excluded.clear();
    // Nobody (-1) owns a home whose owner cannot be read: no link is followed then.
    return HomeContext(HomePaths::forHome(home), ownerOf(home, static_cast<uid_t>(-1)), std::move(excluded));
}

} // namespace quillet::urlcache
