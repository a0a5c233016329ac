/*
 * Builds the base folders in two steps: defaults derived from the home folder, then the absolute
 * overrides the environment holds.
 */
#include "home_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quillet::urlcache {

namespace {

std::string environment(const char *name)
{
    // An unset variable and an empty one come out the same, as an empty string.
    const char *value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgOr(const char *name, const std::string &fallback)
{
    const std::string value = environment(name);
    return !value.empty() && value.front() == '/' ? value : fallback;
}

} // namespace

HomePaths HomePaths::forHome(const std::string &home)
{
    return HomePaths { home, home + "/.config", home + "/.cache", home + "/.local/share" };
}

HomePaths HomePaths::fromEnvironment()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        // Without HOME, the user database entry of the real user id supplies it.
        if (const passwd *entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = entry->pw_dir;
    }
    HomePaths paths = forHome(home);
    // With home /home/ann, a value of "cache" is relative and leaves /home/ann/.cache, while
    // "/tmp/c" replaces it.
    paths.configHome = xdgOr("XDG_CONFIG_HOME", paths.configHome);
    paths.cacheHome = xdgOr("XDG_CACHE_HOME", paths.cacheHome);
    paths.dataHome = xdgOr("XDG_DATA_HOME", paths.dataHome);
    return paths;
}

} // namespace quillet::urlcache
