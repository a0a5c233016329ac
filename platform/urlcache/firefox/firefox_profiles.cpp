#include "firefox_profiles.h"

#include "ini_file.h"
#include <urlcache/discovery/application_names.h>
#include <urlcache/discovery/installation_bases.h>
#include <urlcache/kit/paths.h>
#include <urlcache/kit/safe_open.h>

#include <QDir>

#include <algorithm>
#include <optional>

namespace quillet::urlcache::firefox {

namespace {

QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

std::string joined(const std::string &folder, const std::string &relative)
{
    return QDir::cleanPath(qs(folder) + QLatin1Char('/') + qs(relative)).toStdString();
}

// A profile root and where the caches of its relative profiles go.
struct ProfileRoot {
    std::string folder;
    std::string cacheRoot;
    std::string application;
};

// A profile under its root keeps its cache under the cache root at the same
// relative path; one registered by absolute path keeps it inside itself, as
// does a relative one whose cache folder was never made elsewhere.
std::string cacheFolderOf(const std::string &profileDir, const std::string &relativePath, const std::string &cacheRoot)
{
    std::string inside = profileDir + "/cache2";
    if (relativePath.empty())
        return inside;
    std::string underCacheRoot = joined(cacheRoot, relativePath) + "/cache2";
    if (!isFolderPath(underCacheRoot) && isFolderPath(inside))
        return inside;
    return underCacheRoot;
}

void addProfile(FirefoxProfile profile, StoreAdmission &admission, std::vector<FirefoxProfile> &profiles)
{
    // Each profile once, by its real path, and only inside the home: a
    // profiles.ini naming a folder elsewhere, or a link leading there, adds nothing.
    std::string real = admission.admit(profile.profileDir);
    if (real.empty() || !isFolderPath(real))
        return;
    profile.profileDir = std::move(real);
    // An existing cache folder must stay inside the home as well.
    profile.cacheDir = admission.allowedOrAbsent(profile.cacheDir);
    profiles.push_back(std::move(profile));
}

void addProfilesOf(
    const ProfileRoot &root, const AppBase &base, StoreAdmission &admission, std::vector<FirefoxProfile> &profiles)
{
    const std::optional<std::string> text = readSmallFile(admission.home(), root.folder + "/profiles.ini");
    if (!text)
        return;
    for (const IniSection &section : parseIni(*text)) {
        if (!section.name.starts_with("Profile"))
            continue;
        const std::string path = section.value("Path");
        if (path.empty())
            continue;
        // Without IsRelative, the path itself tells.
        const bool relative = section.has("IsRelative") ? section.value("IsRelative") == "1" : path.front() != '/';
        const std::string profileDir = relative ? joined(root.folder, path) : QDir::cleanPath(qs(path)).toStdString();
        const std::string name = section.value("Name");
        addProfile({ name, profileDir, cacheFolderOf(profileDir, relative ? path : std::string(), root.cacheRoot),
                       root.application, base.label,
                       base.originOf("firefox", applicationName(root.application), name.empty() ? path : name) },
            admission, profiles);
    }
}

std::string lastName(const std::string &relative)
{
    const std::size_t slash = relative.rfind('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    return name;
}

bool listed(const std::vector<std::string> &folders, const std::string &relative)
{
    return std::binary_search(folders.begin(), folders.end(), relative.substr(0, relative.find('/')));
}

// The profile roots of one installation, the ones known by name first. The
// listings of the home and config folders tell which of those can be there.
std::vector<ProfileRoot> profileRootsOf(const HomePaths &paths, DiscoveryContext &context)
{
    std::vector<ProfileRoot> roots;
    HomeCensus &census = context.census();
    const std::vector<std::string> &inHomeFolder = census.subfolders(paths.home);
    const std::vector<std::string> &inConfigFolder = census.subfolders(paths.configHome);
    const auto inConfig = [&](const std::string &relative) {
        if (listed(inConfigFolder, relative))
            roots.push_back(
                { paths.configHome + '/' + relative, paths.cacheHome + '/' + relative, lastName(relative) });
    };
    // Home dot folders: the cache goes to the same path without the dot.
    const auto inHome = [&](const std::string &relative) {
        if (listed(inHomeFolder, relative))
            roots.push_back(
                { paths.home + '/' + relative, paths.cacheHome + '/' + relative.substr(1), lastName(relative) });
    };
    inConfig("mozilla/firefox");
    inHome(".mozilla/firefox");
    inHome(".mozilla/seamonkey");
    inHome(".moonchild productions/pale moon");
    // Every folder is asked for a profiles.ini: relative to its parent,
    // opened once, rather than along its whole path each time.
    FolderProbe &probe = context.probe();
    for (const std::string &name : inHomeFolder) {
        if (name.size() > 1 && name.front() == '.' && probe.isRegularFile(paths.home, name + "/profiles.ini"))
            inHome(name);
    }
    inConfig("librewolf/librewolf");
    for (const std::string &name : inConfigFolder) {
        if (probe.isRegularFile(paths.configHome, name + "/profiles.ini"))
            inConfig(name);
    }
    return roots;
}

// Firefox PWA runs Firefox on profiles of its own, with no profiles.ini;
// each keeps its cache inside itself.
void addWebAppProfiles(
    const AppBase &base, HomeCensus &census, StoreAdmission &admission, std::vector<FirefoxProfile> &profiles)
{
    if (!census.lists(base.paths.dataHome, "firefoxpwa"))
        return;
    const std::string folder = base.paths.dataHome + "/firefoxpwa/profiles";
    for (const std::string &name : subfolderNames(folder)) {
        const std::string profileDir = folder + '/' + name;
        if (isRegularFilePath(profileDir + "/cookies.sqlite") || isRegularFilePath(profileDir + "/places.sqlite"))
            addProfile({ name, profileDir, profileDir + "/cache2", "firefoxpwa", base.label,
                           base.originOf("firefox", applicationName("firefoxpwa"), name) },
                admission, profiles);
    }
}

} // namespace

std::vector<FirefoxProfile> findFirefoxProfiles(DiscoveryContext &context)
{
    std::vector<FirefoxProfile> profiles;
    StoreAdmission &admission = context.admission();
    for (const AppBase &base : context.census().bases()) {
        for (const ProfileRoot &root : profileRootsOf(base.paths, context))
            addProfilesOf(root, base, admission, profiles);
        addWebAppProfiles(base, context.census(), admission, profiles);
    }
    return profiles;
}

} // namespace quillet::urlcache::firefox
