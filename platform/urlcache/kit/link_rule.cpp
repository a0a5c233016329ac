#include "link_rule.h"

#include "paths.h"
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

// The part of `path` below `root`, starting with its '/' (empty for the root
// itself), or false when `path` is not inside it. A ".." anywhere below could
// climb out, so such a path counts as outside.
bool relativeBelow(std::string_view path, std::string_view root, std::string_view &below)
{
    root = withoutTrailingSlashes(root);
    if (root.empty() || root.front() != '/' || path.front() != '/')
        return false;
    if (root == "/") {
        below = path;
    } else {
        if (path.substr(0, root.size()) != root)
            return false;
        below = path.substr(root.size());
        if (!below.empty() && below.front() != '/')
            return false;
    }
    return below.find("/../") == std::string_view::npos && !below.ends_with("/..");
}

// Whether what `path` names (following links) may be reached from `home`.
bool reachable(const HomeContext &home, const std::string &path, const struct stat &target, std::string &why)
{
    if (target.st_uid != home.owner()) {
        why = "another user's " + std::string(S_ISDIR(target.st_mode) ? "folder" : "file");
        return false;
    }
    if (!home.excludedFolder().empty() && isWithinFolder(realPathOf(path), home.excludedFolder())) {
        why = "the home of the user who reads it, not the home being read";
        return false;
    }
    return true;
}

} // namespace

bool followsLinkRule(const HomeContext &home, const std::string &path)
{
    if (path.empty() || path.front() != '/')
        return false;
    const HomePaths &paths = home.paths();
    // The deepest folder of the home context that holds the path.
    std::string_view root;
    std::string_view below;
    const std::array<const std::string *, 4> roots
        = { &paths.home, &paths.configHome, &paths.cacheHome, &paths.dataHome };
    bool inside = false;
    for (const std::string *candidate : roots) {
        std::string_view rest;
        if (relativeBelow(path, *candidate, rest)
            && (!inside || withoutTrailingSlashes(*candidate).size() >= root.size())) {
            root = withoutTrailingSlashes(*candidate);
            below = rest;
            inside = true;
        }
    }
    struct stat st { };
    std::string why;
    if (!inside) {
        // Named from outside the home (an absolute profile path): that is a
        // link of its own kind, and what it names must be the owner's.
        if (::stat(path.c_str(), &st) != 0)
            return false;
        if (!reachable(home, path, st, why)) {
            logSkipped(path, "outside the home, and " + why);
            return false;
        }
        return true;
    }
    std::string prefix(root == "/" ? std::string_view() : root);
    while (!below.empty()) {
        below.remove_prefix(1); // the '/'
        const std::size_t slash = below.find('/');
        const std::string_view part = below.substr(0, slash);
        below = slash == std::string_view::npos ? std::string_view() : below.substr(slash);
        if (part.empty() || part == ".")
            continue;
        prefix.append(1, '/').append(part);
        if (::lstat(prefix.c_str(), &st) != 0)
            return false; // missing: there is nothing to use
        if (!S_ISLNK(st.st_mode))
            continue;
        if (::stat(prefix.c_str(), &st) != 0)
            return false; // a dangling link leads nowhere
        if (!reachable(home, prefix, st, why)) {
            logSkipped(path, "reached through a link to " + why);
            return false;
        }
    }
    return true;
}

UniqueFd openFolder(const HomeContext &home, const std::string &path)
{
    if (!followsLinkRule(home, path))
        return {};
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

} // namespace quillet::urlcache
