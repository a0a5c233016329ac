#pragma once
// Finds the profiles of the Chromium-family browsers under one home folder.
//
// Each browser keeps a user-data folder (under $XDG_CONFIG_HOME) holding
// `Local State` and one folder per profile; the HTTP cache of a profile lives
// under $XDG_CACHE_HOME at the same relative path when the user-data folder is
// inside $XDG_CONFIG_HOME, else inside the profile folder itself.

#include "../home_paths.h"

#include <string>
#include <vector>

namespace quillet::urlcache {

struct ChromiumProfile {
    std::string browser;     // the user-data folder relative to the config folder, e.g. "chromium"
    std::string name;        // the profile folder's name, e.g. "Default", "Profile 1"
    std::string userDataDir; // holds SingletonLock
    std::string profileDir;
    std::string cacheDir;    // the simple-cache folder; empty when there is none
    std::string cookiesPath; // empty when there is none
    std::string historyPath; // empty when there is none
};

// The user-data folders this code knows, relative to the config folder.
const std::vector<std::string> &chromiumUserDataFolders();

// The profile folder names of one user-data folder: the keys of
// `profile.info_cache` in `Local State` and the subfolders named "Default" or
// "Profile <n>" or holding `Preferences`.
std::vector<std::string> chromiumProfileNames(const std::string &userDataDir);

// Every profile of every known browser, in a stable order.
std::vector<ChromiumProfile> findChromiumProfiles(const HomePaths &paths);

// The profile's cache folder that exists, or empty.
std::string chromiumCacheFolder(const HomePaths &paths, const std::string &userDataDir,
                                const std::string &profileName);

} // namespace quillet::urlcache
