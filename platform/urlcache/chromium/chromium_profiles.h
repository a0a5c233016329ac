#pragma once
// Finds the profiles of the Chromium-family browsers under one home folder.
//
// Each browser keeps a user-data folder (under $XDG_CONFIG_HOME) holding
// `Local State` and one folder per profile; the HTTP cache of a profile lives
// under $XDG_CACHE_HOME at the same relative path when the user-data folder is
// inside $XDG_CONFIG_HOME, else inside the profile folder itself.
//
// Besides the browsers' own folders, every snap and flatpak installation is
// looked into (see store_roots.h), and so are the folders of applications that
// embed the engine (Electron and QtWebEngine applications), found by the
// files they hold.

#include <urlcache/discovery/discovery_context.h>
#include <urlcache/discovery/installation_bases.h>
#include <urlcache/discovery/store_admission.h>
#include <urlcache/kit/home_context.h>
#include <urlcache/kit/paths.h>

#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

// Histories that applications embedding the engine keep in their own databases.
enum class AppHistoryFormat {
    None,
    Qutebrowser, // history.sqlite: History(url, title, atime in Unix seconds, redirect)
    Falkon, // browsedata.db: history(id, url, title, date in Unix milliseconds, count)
};

struct ChromiumProfile {
    std::string installation; // empty for a native install, else e.g. "snap chromium", "flatpak com.brave.Browser"
    std::string browser; // the user-data folder relative to its base folder, e.g. "chromium", "Code"
    std::string name; // the profile folder's name, e.g. "Default", "Profile 1"; empty when the
                      // user-data folder is itself the profile
    std::string userDataDir; // holds SingletonLock
    std::string profileDir;
    std::string cacheDir; // the simple-cache folder; empty when there is none
    std::string cookiesPath; // empty when there is none
    std::string historyPath; // empty when there is none
    // An application with no lock file of its own is in use while another
    // process holds a file under one of these folders open; empty for browsers.
    std::vector<std::string> heldFolders;
    std::string appHistoryPath; // the application's own history database; empty when there is none
    AppHistoryFormat appHistoryFormat = AppHistoryFormat::None;
    SourceOrigin origin; // the store kind left empty

    // "[installation ]browser[ name]", for messages.
    std::string label() const;
};

// The user-data folders this code knows, relative to the config folder.
const std::vector<std::string> &chromiumUserDataFolders();

// The profile folder names of one user-data folder: the keys of
// `profile.info_cache` in `Local State` and the subfolders named "Default" or
// "Profile <n>" or holding `Preferences`.
std::vector<std::string> chromiumProfileNames(const HomeContext &home, const std::string &userDataDir);

// Every profile of every known browser in every installation, then every
// store of the applications that embed the engine, in a stable order; each
// store once, by its real path, admitted by this discovery's one admission.
std::vector<ChromiumProfile> findChromiumProfiles(DiscoveryContext &context);

// The profile's cache folder that exists, or empty.
std::string chromiumCacheFolder(const HomePaths &paths, const std::string &userDataDir, const std::string &profileName);
// The same for a profile folder: the cache mirrored under the cache folder,
// else the one inside the profile.
std::string chromiumCacheFolderOf(const HomePaths &paths, const std::string &profileDir);
// The simple cache an engine keeps under `folder`: `Cache/Cache_Data`, or
// `Cache` itself as older engines (QtWebEngine 5) keep it; empty when neither is there.
std::string simpleCacheUnder(const std::string &folder);

// Whether `folder` holds a simple cache (its `index` file or `index-dir`).
bool holdsSimpleCache(const std::string &folder);
// Whether `path` is an SQLite database file (by its header).
bool isSqliteFile(const std::string &path);

// Finds the cookie and history databases of `profile` in its profile folder,
// whose real path `realProfile` the admission allowed, and resolves every
// store path of it (its cacheDir included); a path that leads outside the
// allowed roots is dropped. False when no store is left.
bool completeChromiumProfile(const StoreAdmission &admission, const std::string &realProfile, ChromiumProfile &profile);

} // namespace quillet::urlcache::chromium
