#include "link_rule.h"

#include "paths.h"
#include "safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Where `path` lies: below the deepest folder of the home context that holds
// it (`root`, without trailing slashes; `below` starts with its '/'), or
// outside all of them.
struct Placement {
    bool inside = false;
    std::string_view root;
    std::string_view below;
};

Placement placementOf(const HomeContext &home, const std::string &path)
{
    const HomePaths &paths = home.paths();
    const std::array<const std::string *, 4> roots
        = { &paths.home, &paths.configHome, &paths.cacheHome, &paths.dataHome };
    Placement placement;
    for (const std::string *candidate : roots) {
        std::string_view rest;
        if (relativeBelow(path, *candidate, rest)
            && (!placement.inside || withoutTrailingSlashes(*candidate).size() >= placement.root.size())) {
            placement.root = withoutTrailingSlashes(*candidate);
            placement.below = rest;
            placement.inside = true;
        }
    }
    return placement;
}

// A path named from outside the home (an absolute profile path) is a link of
// its own kind: what it names must be the owner's.
bool followsFromOutside(const HomeContext &home, const std::string &path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    std::string why;
    if (!reachable(home, path, st, why)) {
        logSkipped(path, "outside the home, and " + why);
        return false;
    }
    return true;
}

// What one step of a walk is under the link rule.
LinkStep judgeLinkStep(const HomeContext &home, const std::string &prefix)
{
    struct stat st { };
    if (::lstat(prefix.c_str(), &st) != 0)
        return { LinkStep::Missing, {} }; // missing: there is nothing to use
    if (!S_ISLNK(st.st_mode))
        return { LinkStep::Plain, {} };
    if (::stat(prefix.c_str(), &st) != 0)
        return { LinkStep::Missing, {} }; // a dangling link leads nowhere
    std::string why;
    if (!reachable(home, prefix, st, why))
        return { LinkStep::Refused, "reached through a link to " + why };
    return { LinkStep::Link, {} };
}

// Walks the folders and files of `below` (starting with its '/') one by one
// from `root`, each judged by `judge(prefix)`, and collects the walked path
// without empty and "." steps in `walked`. False at the first step that may
// not be used.
template <typename Judge>
bool walkBelow(std::string_view root, std::string_view below, Judge &&judge, std::string &walked, bool &sawLink)
{
    walked.assign(root == "/" ? std::string_view() : root);
    sawLink = false;
    while (!below.empty()) {
        below.remove_prefix(1); // the '/'
        const std::size_t slash = below.find('/');
        const std::string_view part = below.substr(0, slash);
        below = slash == std::string_view::npos ? std::string_view() : below.substr(slash);
        if (part.empty() || part == ".")
            continue;
        walked.append(1, '/').append(part);
        const LinkStep step = judge(walked);
        if (step.kind == LinkStep::Missing || step.kind == LinkStep::Refused)
            return false;
        sawLink = sawLink || step.kind == LinkStep::Link;
    }
    return true;
}

} // namespace

bool followsLinkRule(const HomeContext &home, const std::string &path)
{
    if (path.empty() || path.front() != '/')
        return false;
    const Placement placement = placementOf(home, path);
    if (!placement.inside)
        return followsFromOutside(home, path);
    std::string walked;
    bool sawLink = false;
    return walkBelow(
        placement.root, placement.below,
        [&](const std::string &prefix) {
            LinkStep step = judgeLinkStep(home, prefix);
            if (step.kind == LinkStep::Refused)
                logSkipped(path, step.refusal);
            return step;
        },
        walked, sawLink);
}

LinkRuleWalk::LinkRuleWalk(HomeContext home)
    : m_home(std::move(home))
{
}

bool LinkRuleWalk::walk(
    std::string_view root, std::string_view below, const std::string &path, std::string &walked, bool &sawLink)
{
    return walkBelow(
        root, below,
        [&](const std::string &prefix) {
            auto [known, added] = m_steps.try_emplace(prefix);
            if (added)
                known->second = judgeLinkStep(m_home, prefix);
            if (known->second.kind == LinkStep::Refused)
                logSkipped(path, known->second.refusal);
            return known->second;
        },
        walked, sawLink);
}

std::string LinkRuleWalk::realPathIfFollowed(const std::string &path)
{
    if (path.empty() || path.front() != '/')
        return {};
    const Placement placement = placementOf(m_home, path);
    if (!placement.inside)
        return followsFromOutside(m_home, path) ? realPathOf(path) : std::string();
    std::string walked;
    bool sawLink = false;
    if (!walk(placement.root, placement.below, path, walked, sawLink))
        return {};
    if (sawLink)
        return realPathOf(path);
    // No link below the root: the path is the root's real path and the steps walked.
    auto [root, added] = m_realRoots.try_emplace(std::string(placement.root));
    if (added)
        root->second = realPathOf(root->first);
    if (root->second.empty())
        return {};
    const std::string_view rest = std::string_view(walked).substr(placement.root == "/" ? 0 : placement.root.size());
    if (rest.empty())
        return root->second;
    return root->second == "/" ? std::string(rest) : root->second + std::string(rest);
}

std::string LinkRuleWalk::realPathBelow(const std::string &realFolder, const std::string &relative)
{
    if (realFolder.empty() || realFolder.front() != '/' || relative.empty() || relative.front() == '/')
        return {};
    const std::string path = (realFolder == "/" ? std::string() : realFolder) + '/' + relative;
    const std::string_view below = std::string_view(path).substr(realFolder == "/" ? 0 : realFolder.size());
    // A ".." could climb out of the folder.
    if (below.find("/../") != std::string_view::npos || below.ends_with("/.."))
        return {};
    std::string walked;
    bool sawLink = false;
    if (!walk(realFolder, below, path, walked, sawLink))
        return {};
    // No link on the way: the folder's real path and the steps walked are the real path.
    return sawLink ? realPathOf(walked) : walked;
}

namespace {

// Whether the folder or file open as `fd` may be used under the link rule:
// it is judged by what was opened, so nothing can be swapped in after the look.
bool reachableOpened(const HomeContext &home, int fd, const std::string &path)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return false;
    std::string why;
    if (st.st_uid != home.owner()) {
        why = std::string("another user's ") + (S_ISDIR(st.st_mode) ? "folder" : "file");
    } else if (!home.excludedFolder().empty()
        && isWithinFolder(realPathOf("/proc/self/fd/" + std::to_string(fd)), home.excludedFolder())) {
        why = "the home of the user who reads it, not the home being read";
    } else {
        return true;
    }
    logSkipped(path, "reached through a link to " + why);
    return false;
}

// One step down from the open folder `parent`: `name` opened without
// following a link; a link is followed only to a folder that passes the rule.
// `flags` are O_PATH for a step on the way, O_RDONLY for the folder itself.
UniqueFd stepDown(const HomeContext &home, int parent, const std::string &name, int flags, const std::string &path)
{
    const int common = O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | flags;
    UniqueFd next(::openat(parent, name.c_str(), common | O_NOFOLLOW));
    if (next.isValid())
        return next;
    struct stat st { };
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return {};
    UniqueFd target(::openat(parent, name.c_str(), common));
    if (!target.isValid() || !reachableOpened(home, target.get(), path))
        return {};
    return target;
}

} // namespace

UniqueFd openFileUnderRule(const HomeContext &home, const std::string &path, struct stat *status)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return {};
    const UniqueFd folder = openFolder(home, slash == 0 ? std::string("/") : path.substr(0, slash));
    if (!folder.isValid())
        return {};
    const std::string name = path.substr(slash + 1);
    struct stat st { };
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (!S_ISLNK(st.st_mode)) // opened without following: a link swapped in meanwhile is refused
        return openRegularFile(folder.get(), name.c_str(), FinalLink::Refuse, status);
    UniqueFd file = openRegularFile(folder.get(), name.c_str(), FinalLink::Follow, status);
    if (!file.isValid() || !reachableOpened(home, file.get(), path))
        return {};
    return file;
}

UniqueFd openFolder(const HomeContext &home, const std::string &path)
{
    if (path.empty() || path.front() != '/')
        return {};
    const Placement placement = placementOf(home, path);
    if (!placement.inside) {
        // Named from outside the home: what it leads to must be the owner's.
        UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
        if (!folder.isValid() || !reachableOpened(home, folder.get(), path))
            return {};
        return folder;
    }
    // From the root (taken as it is) down, one name at a time, each relative
    // to the folder opened before it: a folder swapped for a link between two
    // looks is never entered unchecked.
    std::vector<std::string> names;
    std::string_view below = placement.below;
    while (!below.empty()) {
        below.remove_prefix(1); // the '/'
        const std::size_t slash = below.find('/');
        const std::string_view part = below.substr(0, slash);
        below = slash == std::string_view::npos ? std::string_view() : below.substr(slash);
        if (!part.empty() && part != ".")
            names.emplace_back(part);
    }
    const std::string root(placement.root);
    UniqueFd current(::open(root.c_str(), (names.empty() ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    for (std::size_t i = 0; i < names.size() && current.isValid(); ++i)
        current = stepDown(home, current.get(), names[i], i + 1 == names.size() ? O_RDONLY : O_PATH, path);
    return current;
}

} // namespace quillet::urlcache
