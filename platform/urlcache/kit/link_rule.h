#pragma once
// The one rule for symbolic links in a home, for every engine, folder and
// file, and the same for listing and deleting: a link is followed only when
// what it leads to belongs to the user who owns the home. People move caches
// and profiles to other disks with links, and those keep working; a link to
// anyone else's file or folder (root examining a user's home included) leads
// nowhere: nothing behind it is listed or changed. When another home is read,
// nothing of the caller's own home is reached from it either.
//
// The folders of the home context (the home and its XDG folders) are where
// the walk starts and are taken as they are; every link below them is
// checked. A path outside all of them (an absolute profile path) counts as a
// link itself: what it names must belong to the home's owner.

#include "home_context.h"
#include "unique_fd.h"

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace quillet::urlcache {

// Whether `path` may be used under the link rule of `home`. A path that is
// not there may not: there is nothing to use. Logs a refusal.
bool followsLinkRule(const HomeContext &home, const std::string &path);

// One folder or file on the way of a path, as the link rule sees it.
struct LinkStep {
    enum Kind { Plain, Link, Missing, Refused } kind = Missing;
    std::string refusal; // why a Refused step may not be used
};

// The link rule for the many paths one discovery checks: each folder on the
// way is looked at once however many paths pass it, and the real path of a
// path with no link below its root is known without resolving it again.
// Nothing is kept past the object, so a later walk sees the home as it is then.
class LinkRuleWalk {
public:
    explicit LinkRuleWalk(HomeContext home);

    const HomeContext &home() const { return m_home; }
    // realPathOf(path) when followsLinkRule(home, path) holds; empty otherwise.
    std::string realPathIfFollowed(const std::string &path);
    // The real path of `relative` inside the folder whose real path is
    // `realFolder` (one this walk allowed), each step below it judged by the
    // rule: without resolving anything when no link is on the way. Empty when
    // it is not there or a link on the way breaks the rule.
    std::string realPathBelow(const std::string &realFolder, const std::string &relative);

private:
    // walkBelow() with the steps this walk judged before; a refusal is logged for `path`.
    bool walk(
        std::string_view root, std::string_view below, const std::string &path, std::string &walked, bool &sawLink);

    HomeContext m_home;
    std::unordered_map<std::string, LinkStep> m_steps; // by the path walked so far
    std::unordered_map<std::string, std::string> m_realRoots; // folder of the home context -> its real path
};

// The folder at `path` opened (read-only, close-on-exec) when it is a folder
// and follows the link rule; invalid otherwise. It is reached one name at a
// time from the home's folder it lies in, each relative to the one before
// and without following links; a link is followed only to a folder that,
// once opened, proves to be one the rule allows. Whatever is swapped in
// between two looks is never entered unchecked.
UniqueFd openFolder(const HomeContext &home, const std::string &path);

// The regular file at `path` opened read-only as openRegularFile() opens it,
// in its folder opened by openFolder(); a link at its last step is followed
// only to a file that, once opened, the rule allows. `status`, when given,
// receives the file's status.
UniqueFd openFileUnderRule(const HomeContext &home, const std::string &path, struct stat *status = nullptr);

} // namespace quillet::urlcache
