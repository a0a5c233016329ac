#include "firefox_profiles.h"

#include "../link_rule.h"
#include "../safe_open.h"
#include "ini_file.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <set>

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

// A folder counts only where the link rule lets us reach it.
bool isFolder(const std::string &path)
{
    return QFileInfo(qs(path)).isDir() && followsLinkRule(path);
}

// A profile under its root keeps its cache under the cache root at the same
// relative path; one registered by absolute path keeps it inside itself, as
// does a relative one whose cache folder was never made elsewhere.
std::string cacheFolderOf(const std::string &profileDir, const std::string &relativePath,
                          const std::string &cacheRoot)
{
    const std::string inside = profileDir + "/cache2";
    if (relativePath.empty())
        return inside;
    const std::string underCacheRoot = joined(cacheRoot, relativePath) + "/cache2";
    if (!isFolder(underCacheRoot) && isFolder(inside))
        return inside;
    return underCacheRoot;
}

void addProfilesOf(const std::string &root, const std::string &cacheRoot, std::set<QString> &seen,
                   std::vector<FirefoxProfile> &profiles)
{
    const std::optional<std::string> text = readSmallFile(root + "/profiles.ini");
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
        const std::string profileDir = relative ? joined(root, path) : QDir::cleanPath(qs(path)).toStdString();
        const QString canonical = QFileInfo(qs(profileDir)).canonicalFilePath();
        if (canonical.isEmpty() || !isFolder(profileDir) || !seen.insert(canonical).second)
            continue;
        profiles.push_back({section.value("Name"), profileDir,
                            cacheFolderOf(profileDir, relative ? path : std::string(), cacheRoot)});
    }
}

} // namespace

std::vector<FirefoxProfile> findFirefoxProfiles(const HomePaths &paths)
{
    std::vector<FirefoxProfile> profiles;
    std::set<QString> seen;
    const std::string cacheRoot = paths.cacheHome + "/mozilla/firefox";
    addProfilesOf(paths.configHome + "/mozilla/firefox", cacheRoot, seen, profiles);
    addProfilesOf(paths.home + "/.mozilla/firefox", cacheRoot, seen, profiles);
    return profiles;
}

} // namespace quillet::urlcache::firefox
