#pragma once
// Finds the Firefox profiles of a user through profiles.ini in both profile
// roots: $XDG_CONFIG_HOME/mozilla/firefox (current releases) and
// ~/.mozilla/firefox (older ones, and current ones that found it existing).

#include "../home_paths.h"

#include <string>
#include <vector>

namespace quillet::urlcache::firefox {

struct FirefoxProfile {
    std::string name;       // Name= in profiles.ini
    std::string profileDir; // holds cookies.sqlite, places.sqlite, .parentlock
    std::string cacheDir;   // the profile's cache2 folder; may not exist
};

// Every registered profile whose folder exists, each once even when both
// roots name it.
std::vector<FirefoxProfile> findFirefoxProfiles(const HomePaths &paths);

} // namespace quillet::urlcache::firefox
