#include "link_rule.h"

#include "home_paths.h"
#include "safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace quillet::urlcache {

namespace {

std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The part of `path` below `root`, or nothing when `path` is not inside it.
// A ".." anywhere below could climb out, so such a path counts as outside.
bool relativeBelow(std::string_view path, std::string_view root, std::string_view &below)
{
    root = withoutTrailingSlashes(root);
    if (root.empty() || root.front() != '/' || path.substr(0, root.size()) != root)
        return false;
    below = path.substr(root.size());
    if (!below.empty() && below.front() != '/' && root != "/")
        return false;
    return below.find("/../") == std::string_view::npos && !below.ends_with("/..");
}

bool ownedBy(const struct stat &st, uid_t owner)
{
    return st.st_uid == owner;
}

} // namespace

uid_t homeOwner()
{
    const HomePaths paths = HomePaths::fromEnvironment();
    struct stat st { };
    if (paths.home.empty() || ::stat(paths.home.c_str(), &st) != 0)
        return ::geteuid();
    return st.st_uid;
}

bool followsLinkRule(const std::string &path)
{
    const HomePaths paths = HomePaths::fromEnvironment();
    const uid_t owner = homeOwner();
    // The deepest folder named by the environment that holds the path.
    std::string_view root;
    std::string_view below;
    const std::array<const std::string *, 3> roots = { &paths.home, &paths.configHome, &paths.cacheHome };
    for (const std::string *candidate : roots) {
        std::string_view rest;
        if (relativeBelow(path, *candidate, rest) && withoutTrailingSlashes(*candidate).size() >= root.size()) {
            root = withoutTrailingSlashes(*candidate);
            below = rest;
        }
    }
    struct stat st { };
    if (root.empty()) {
        // Named from outside the home (an absolute profile path): that is a
        // link of its own kind, and what it names must be the owner's.
        if (::stat(path.c_str(), &st) == 0 && !ownedBy(st, owner)) {
            logSkipped(path, "outside the home and owned by another user");
            return false;
        }
        return true;
    }
    std::string prefix(root);
    while (!below.empty()) {
        below.remove_prefix(1); // the '/'
        const std::size_t slash = below.find('/');
        const std::string_view part = below.substr(0, slash);
        below = slash == std::string_view::npos ? std::string_view() : below.substr(slash);
        if (part.empty() || part == ".")
            continue;
        prefix.append(1, '/').append(part);
        if (::lstat(prefix.c_str(), &st) != 0)
            return true; // missing: there is nothing to follow, and opening it fails anyway
        if (!S_ISLNK(st.st_mode))
            continue;
        if (::stat(prefix.c_str(), &st) != 0)
            return true; // a dangling link leads nowhere
        if (!ownedBy(st, owner)) {
            logSkipped(path,
                "reached through a link to another user's " + std::string(S_ISDIR(st.st_mode) ? "folder" : "file"));
            return false;
        }
    }
    return true;
}

UniqueFd openFolder(const std::string &path)
{
    if (!followsLinkRule(path))
        return {};
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

} // namespace quillet::urlcache
