/*
 * Finds Chromium profiles under the config folders the census knows and works out where each keeps
 * its cache, cookies and history. Discovery goes over the bases twice, for browsers and then for
 * applications, and both passes add to one list. For a browser, profile names come from `Local
 * State` and from a folder scan; a profile's folder must be admitted before its stores are looked
 * up, and the stores go through the same admission. A store path left empty means that there is
 * nothing to use there.
 */
#include "chromium_profiles.h"

#include "chromium_app_stores.h"
#include "local_state.h"
#include <urlcache/discovery/application_names.h>
#include <urlcache/kit/file_io.h>
#include <urlcache/kit/folder_entries.h>
#include <urlcache/kit/paths.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/kit/safe_open.h>
#include <urlcache/kit/unique_fd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace quillet::urlcache::chromium {

namespace {

// A `Local State` that cannot be read gives no names instead of an error, so the folder scan alone
// then decides.
std::vector<std::string> namesFromLocalState(const HomeContext &home, const std::string &userDataDir)
{
    const std::optional<std::string> text = readSmallFile(home, userDataDir + "/Local State");
    return text ? profileNamesFromLocalState(*text) : std::vector<std::string>();
}

// "Default" and "Profile <n>" are the browser's own names for profile folders.
bool isStandardProfileName(const std::string &name)
{
    constexpr std::string_view kNumbered = "Profile ";
    if (name == "Default")
        return true;
    // The size test is needed because all_of is true for an empty range: a bare "Profile " would
    // pass without it. "Profile 12" passes, "Profile 2b" fails on its last letter.
    if (name.size() <= kNumbered.size() || name.compare(0, kNumbered.size(), kNumbered) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kNumbered.size()), name.end(),
        [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> namesFromScan(const std::string &userDataDir)
{
    std::vector<std::string> names;
    FolderListing listing(userDataDir);
    while (const dirent *item = listing.next()) {
        const std::string name = item->d_name;
        // A standard name counts without a look inside, another one only when it holds
        // `Preferences`. A plain file called "Default" gets through here; chromiumProfileNames
        // drops it with its folder check.
        if (isStandardProfileName(name) || isRegularFilePath(userDataDir + '/' + name + "/Preferences"))
            names.push_back(name);
    }
    return names;
}

// Opera keeps its only profile in the user-data folder itself.
bool holdsRootProfile(const std::string &userDataDir)
{
    return isRegularFilePath(userDataDir + "/Cookies") || isRegularFilePath(userDataDir + "/History");
}

} // namespace

// Paths relative to a config home. An entry may have two parts, so whoever compares them with a
// folder listing has to cut them at the slash first.
const std::vector<std::string> &chromiumUserDataFolders()
{
    static const std::vector<std::string> kFolders = {
        "chromium",
        "google-chrome",
        "google-chrome-beta",
        "google-chrome-unstable",
        "BraveSoftware/Brave-Browser",
        "BraveSoftware/Brave-Browser-Beta",
        "BraveSoftware/Brave-Browser-Nightly",
        "microsoft-edge",
        "microsoft-edge-beta",
        "microsoft-edge-dev",
        "vivaldi",
        "vivaldi-snapshot",
        "opera",
        "opera-beta",
        "opera-developer",
        "yandex-browser",
        "yandex-browser-beta",
        "thorium",
        "naver-whale",
    };
    return kFolders;
}

std::string ChromiumProfile::label() const
{
    std::string text = installation.empty() ? browser : installation + ' ' + browser;
    if (!name.empty())
        text.append(1, ' ').append(name);
    return text;
}

std::vector<std::string> chromiumProfileNames(const HomeContext &home, const std::string &userDataDir)
{
    // `Local State` is written late (at the first idle moment or at exit), so
    // a browser on its first run has profiles it does not list yet: the
    // folders count as well.
    std::vector<std::string> names = namesFromLocalState(home, userDataDir);
    const std::vector<std::string> scanned = namesFromScan(userDataDir);
    names.insert(names.end(), scanned.begin(), scanned.end());
    // A name from a file must stay one folder inside the user-data folder.
    names.erase(
        std::remove_if(names.begin(), names.end(),
            [&](const std::string &name) { return !isPlainFileName(name) || !isFolderPath(userDataDir + '/' + name); }),
        names.end());
    // unique removes only equal neighbours, so the sort has to come first. "Default" found both in
    // `Local State` and by the scan is then kept once. The order is by character: "Profile 10"
    // comes before "Profile 2".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool holdsSimpleCache(const std::string &folder)
{
    return isRegularFilePath(folder + "/index") || isFolderPath(folder + "/index-dir");
}

bool isSqliteFile(const std::string &path)
{
    static constexpr char kMagic[] = "SQLite format 3"; // and its NUL: 16 bytes
    const UniqueFd fd = openRegularFile(AT_FDCWD, path.c_str(), FinalLink::Follow);
    std::array<std::uint8_t, sizeof kMagic> header {};
    // The order of the tests matters: the bytes are compared only after all 16 were read, so a
    // failed read never leaves the zero-filled array to be judged as a header.
    return fd.isValid() && readFullyAt(fd.get(), 0, header) && std::memcmp(header.data(), kMagic, sizeof kMagic) == 0;
}

std::string simpleCacheUnder(const std::string &folder)
{
    const std::string cache = folder + "/Cache";
    if (!isFolderPath(cache))
        return {};
    // `Cache_Data` is taken because it exists, even when still empty, while a bare `Cache` must
    // first show an index of the simple cache.
    if (isFolderPath(cache + "/Cache_Data"))
        return cache + "/Cache_Data";
    return holdsSimpleCache(cache) ? cache : std::string();
}

std::string chromiumCacheFolderOf(const HomePaths &paths, const std::string &profileDir)
{
    // Maps a profile below the config home to the same place below the cache home: with
    // "/home/u/.config" and "/home/u/.cache", "/home/u/.config/chromium/Default" becomes
    // "/home/u/.cache/chromium/Default". The substr keeps the leading slash. When no cache is
    // found there, the profile folder itself is tried.
    if (profileDir != paths.configHome && isWithinFolder(profileDir, paths.configHome) && !paths.cacheHome.empty()) {
        std::string mirrored = simpleCacheUnder(paths.cacheHome + profileDir.substr(paths.configHome.size()));
        if (!mirrored.empty())
            return mirrored;
    }
    return simpleCacheUnder(profileDir);
}

std::string chromiumCacheFolder(const HomePaths &paths, const std::string &userDataDir, const std::string &profileName)
{
    return chromiumCacheFolderOf(paths, userDataDir + '/' + profileName);
}

// The caller fills in cacheDir and, if there is one, appHistoryPath as candidates; each is
// replaced by what the admission allows. Cookies and history are looked up afresh in
// `realProfile`, the path that admit returned. The result tells whether at least one store is
// left.
bool completeChromiumProfile(const StoreAdmission &admission, const std::string &realProfile, ChromiumProfile &profile)
{
    profile.cacheDir = admission.allowed(profile.cacheDir);
    // Some builds move the cookie store into Network/.
    profile.cookiesPath = admission.allowedFileIn(realProfile, "Network/Cookies");
    if (profile.cookiesPath.empty())
        profile.cookiesPath = admission.allowedFileIn(realProfile, "Cookies");
    profile.historyPath = admission.allowedFileIn(realProfile, "History");
    if (!profile.appHistoryPath.empty())
        profile.appHistoryPath
            = isRegularFilePath(profile.appHistoryPath) ? admission.allowed(profile.appHistoryPath) : std::string();
    return !profile.cacheDir.empty() || !profile.cookiesPath.empty() || !profile.historyPath.empty()
        || !profile.appHistoryPath.empty();
}

namespace {

void addBrowserProfiles(const AppBase &base, DiscoveryContext &context, std::vector<ChromiumProfile> &profiles)
{
    const std::vector<std::string> &configFolders = context.census().subfolders(base.paths.configHome);
    StoreAdmission &admission = context.admission();
    for (const std::string &browser : chromiumUserDataFolders()) {
        // The config folder's own listing tells which browsers are there.
        if (!std::binary_search(configFolders.begin(), configFolders.end(), browser.substr(0, browser.find('/'))))
            continue;
        const std::string userDataDir = base.paths.configHome + '/' + browser;
        if (!isFolderPath(userDataDir))
            continue;
        std::vector<std::string> names = chromiumProfileNames(admission.home(), userDataDir);
        // The empty name stands for the user-data folder itself. It is added after
        // chromiumProfileNames has filtered its list, and gives a profileDir without a trailing
        // slash and a label without a name.
        if (holdsRootProfile(userDataDir))
            names.insert(names.begin(), std::string());
        for (const std::string &name : names) {
            ChromiumProfile profile;
            profile.installation = base.label;
            profile.browser = browser;
            profile.name = name;
            profile.userDataDir = userDataDir;
            profile.profileDir = name.empty() ? userDataDir : userDataDir + '/' + name;
            profile.origin = base.originOf("chromium", applicationName(browser), name);
            // The same profile reached twice (a link, or the same folder
            // named by two bases) is listed once.
            const std::string realProfile = admission.admit(profile.profileDir);
            if (realProfile.empty())
                continue;
            profile.cacheDir = chromiumCacheFolderOf(base.paths, profile.profileDir);
            // The result is not used here: an admitted browser profile is listed even when it has
            // no store.
            completeChromiumProfile(admission, realProfile, profile);
            profiles.push_back(std::move(profile));
        }
    }
}

} // namespace

std::vector<ChromiumProfile> findChromiumProfiles(DiscoveryContext &context)
{
    std::vector<ChromiumProfile> profiles;
    // The browsers first, so that their folders are theirs before the look
    // for applications' stores reaches them.
    for (const AppBase &base : context.census().bases())
        addBrowserProfiles(base, context, profiles);
    for (const AppBase &base : context.census().bases())
        addChromiumAppStores(base, context, profiles);
    return profiles;
}

} // namespace quillet::urlcache::chromium
