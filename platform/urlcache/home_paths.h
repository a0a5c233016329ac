#pragma once
// Where a user's browsers keep their files: the home folder and the XDG base
// folders, as the environment gives them.

#include <string>

namespace quillet::urlcache {

struct HomePaths {
    std::string home; // $HOME
    std::string configHome; // $XDG_CONFIG_HOME, else $HOME/.config
    std::string cacheHome; // $XDG_CACHE_HOME, else $HOME/.cache
    std::string dataHome; // $XDG_DATA_HOME, else $HOME/.local/share

    static HomePaths fromEnvironment();
    // The folders that follow from one home folder, with no XDG overrides.
    static HomePaths forHome(const std::string &home);
};

} // namespace quillet::urlcache
