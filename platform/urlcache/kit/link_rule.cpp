#include "link_rule.h"

#include "paths.h"
#include "safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <utility>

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

// Walks the folders and files of `placement.below` one by one from its root,
// each judged by `judge(prefix)`, and collects the walked path without empty
// and "." steps in `walked`. False at the first step that may not be used.
template <typename Judge> bool walkBelow(const Placement &placement, Judge &&judge, std::string &walked, bool &sawLink)
{
    std::string_view below = placement.below;
    walked.assign(placement.root == "/" ? std::string_view() : placement.root);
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
        placement,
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

std::string LinkRuleWalk::realPathIfFollowed(const std::string &path)
{
    if (path.empty() || path.front() != '/')
        return {};
    const Placement placement = placementOf(m_home, path);
    if (!placement.inside)
        return followsFromOutside(m_home, path) ? realPathOf(path) : std::string();
    std::string walked;
    bool sawLink = false;
    const bool follows = walkBelow(
        placement,
        [&](const std::string &prefix) {
            auto [known, added] = m_steps.try_emplace(prefix);
            if (added)
                known->second = judgeLinkStep(m_home, prefix);
            if (known->second.kind == LinkStep::Refused)
                logSkipped(path, known->second.refusal);
            return known->second;
        },
        walked, sawLink);
    if (!follows)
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

UniqueFd openFolder(const HomeContext &home, const std::string &path)
{
    if (!followsLinkRule(home, path))
        return {};
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

} // namespace quillet::urlcache
