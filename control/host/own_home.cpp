#include <quillet/host/own_home.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace quillet::host {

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

} // namespace

urlcache::HomeContext ownHome()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd *entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = entry->pw_dir;
    }
    urlcache::HomePaths paths = urlcache::HomePaths::forHome(home);
    paths.configHome = xdgOr("XDG_CONFIG_HOME", paths.configHome);
    paths.cacheHome = xdgOr("XDG_CACHE_HOME", paths.cacheHome);
    paths.dataHome = xdgOr("XDG_DATA_HOME", paths.dataHome);
    // Our own files are ours even when the home folder cannot be looked at.
    return urlcache::HomeContext(std::move(paths), urlcache::ownerOfHome(home, ::geteuid()));
}

} // namespace quillet::host
