#include "chromium_profiles.h"

#include "../link_rule.h"
#include "../safe_delete.h"
#include "../safe_open.h"
#include "local_state.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace quillet::urlcache {

namespace {

// Folders and files count only where the link rule lets us reach them.
bool isFolder(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && followsLinkRule(path);
}

bool isFile(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && followsLinkRule(path);
}

std::vector<std::string> namesFromLocalState(const std::string &userDataDir)
{
    const std::optional<std::string> text = readSmallFile(userDataDir + "/Local State");
    return text ? profileNamesFromLocalState(*text) : std::vector<std::string>();
}

// "Default" and "Profile <n>" are the browser's own names for profile folders.
bool isStandardProfileName(const std::string &name)
{
    constexpr std::string_view kNumbered = "Profile ";
    if (name == "Default")
        return true;
    if (name.size() <= kNumbered.size() || name.compare(0, kNumbered.size(), kNumbered) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kNumbered.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> namesFromScan(const std::string &userDataDir)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(userDataDir.c_str()), &::closedir);
    if (!dir)
        return names;
    while (const dirent *item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        if (isStandardProfileName(name) || isFile(userDataDir + '/' + name + "/Preferences"))
            names.push_back(name);
    }
    return names;
}

bool isInside(const std::string &path, const std::string &folder)
{
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
        && path[folder.size()] == '/';
}

std::string firstExisting(const std::string &a, const std::string &b)
{
    if (isFile(a))
        return a;
    if (isFile(b))
        return b;
    return {};
}

} // namespace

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
    };
    return kFolders;
}

std::vector<std::string> chromiumProfileNames(const std::string &userDataDir)
{
    // `Local State` is written late (at the first idle moment or at exit), so
    // a browser on its first run has profiles it does not list yet: the
    // folders count as well.
    std::vector<std::string> names = namesFromLocalState(userDataDir);
    const std::vector<std::string> scanned = namesFromScan(userDataDir);
    names.insert(names.end(), scanned.begin(), scanned.end());
    // A name from a file must stay one folder inside the user-data folder.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string &name) {
                                   return !isPlainFileName(name) || !isFolder(userDataDir + '/' + name);
                               }),
                names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string chromiumCacheFolder(const HomePaths &paths, const std::string &userDataDir,
                                const std::string &profileName)
{
    const std::string profileDir = userDataDir + '/' + profileName;
    std::string mirrored;
    if (isInside(profileDir, paths.configHome) && !paths.cacheHome.empty())
        mirrored = paths.cacheHome + profileDir.substr(paths.configHome.size()) + "/Cache/Cache_Data";
    const std::string inside = profileDir + "/Cache/Cache_Data";
    if (!mirrored.empty() && isFolder(mirrored))
        return mirrored;
    if (isFolder(inside))
        return inside;
    return {};
}

std::vector<ChromiumProfile> findChromiumProfiles(const HomePaths &paths)
{
    std::vector<ChromiumProfile> profiles;
    if (paths.configHome.empty())
        return profiles;
    for (const std::string &browser : chromiumUserDataFolders()) {
        const std::string userDataDir = paths.configHome + '/' + browser;
        if (!isFolder(userDataDir))
            continue;
        for (const std::string &name : chromiumProfileNames(userDataDir)) {
            ChromiumProfile profile;
            profile.browser = browser;
            profile.name = name;
            profile.userDataDir = userDataDir;
            profile.profileDir = userDataDir + '/' + name;
            profile.cacheDir = chromiumCacheFolder(paths, userDataDir, name);
            // Some builds move the cookie store into Network/.
            profile.cookiesPath = firstExisting(profile.profileDir + "/Network/Cookies", profile.profileDir + "/Cookies");
            profile.historyPath = isFile(profile.profileDir + "/History") ? profile.profileDir + "/History" : std::string();
            profiles.push_back(std::move(profile));
        }
    }
    return profiles;
}

} // namespace quillet::urlcache
