#pragma once
// Decides which stores one discovery may use: every store is admitted once,
// by its real path, and only where the one link rule (link_rule.h) lets us
// go. A link or a profile path that leads out of the home counts when what it
// names belongs to the home's owner (a cache moved to another disk), never
// when it is anyone else's.

#include <urlcache/kit/home_context.h>
#include <urlcache/kit/link_rule.h>

#include <set>
#include <string>

namespace quillet::urlcache {

// Decides which store folders one discovery may use.
class StoreAdmission {
public:
    explicit StoreAdmission(HomeContext home);

    const HomeContext &home() const { return m_walk.home(); }

    // The real path of `path` when the link rule lets us reach it and it was
    // not admitted before; empty otherwise.
    std::string admit(const std::string &path);
    // The real path of `path` when the link rule lets us reach it (admitted
    // or not); empty otherwise.
    std::string allowed(const std::string &path) const;
    // The real path of the regular file `relative` inside the folder whose
    // real path is `realFolder` (as allowed() gave it): without resolving
    // anything when no link is on the way. Empty when it is not there or a
    // link on the way breaks the link rule.
    std::string allowedFileIn(const std::string &realFolder, const std::string &relative) const;
    // allowed(path) when something is there; `path` as it is when nothing is
    // (a folder its application makes later).
    std::string allowedOrAbsent(const std::string &path) const;
    // admit() for a real path that allowed() gave.
    bool admitReal(const std::string &real);
    bool wasAdmittedReal(const std::string &real) const;

private:
    // What the link rule learned of the folders on the way, kept while this
    // discovery lasts; asking about a path changes nothing the caller sees.
    mutable LinkRuleWalk m_walk;
    std::set<std::string> m_admitted;
};

} // namespace quillet::urlcache
