#include "webkit_applications.h"

#include "../discovery/installation_bases.h"
#include "../discovery/store_admission.h"
#include "../kit/paths.h"

#include <sys/stat.h>

#include <set>
#include <string_view>
#include <utility>

namespace quillet::urlcache::webkit {

namespace {

constexpr const char *kCacheFolder = "WebKitCache";

// A store file is the application's own only when it is no link itself; the
// folders above it may be links (a flatpak's data folder leading back home).
bool isOwnFile(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The real path of a store file, when it is there and was not admitted before.
std::string admitFile(const std::string &path, StoreAdmission &admission)
{
    return isOwnFile(path) ? admission.admit(path) : std::string();
}

// The stores of one program with base folders `cacheBase` and `dataBase`
// that no other program was given before.
WebKitApplication applicationIn(const std::string &name, const std::string &program, const std::string &cacheBase,
    const std::string &dataBase, StoreAdmission &admission)
{
    WebKitApplication application;
    application.name = name;
    for (const std::string &base : { cacheBase, dataBase }) {
        // Some programs (Tauri's among them) put the cache in their data folder.
        const std::string cache = base + '/' + kCacheFolder;
        if (isFolderPath(cache)) {
            std::string real = admission.admit(cache);
            if (!real.empty())
                application.caches.push_back(std::move(real));
        }
        if (isFolderPath(base))
            application.folders.push_back(base);
    }
    application.cookieDatabase
        = admitFile(dataBase + (program == "luakit" ? "/cookies.db" : "/cookies.sqlite"), admission);
    application.epiphanyHistory = admitFile(dataBase + "/ephy-history.db", admission);
    if (program == "luakit")
        application.luakitHistory = admitFile(dataBase + "/history.db", admission);
    return application;
}

bool holdsAnything(const WebKitApplication &application)
{
    return !application.caches.empty() || !application.cookieDatabase.empty() || !application.cookieText.empty()
        || !application.epiphanyHistory.empty() || !application.luakitHistory.empty();
}

// How an installation names its programs in messages: a flatpak by its ID,
// which tells it apart well enough; a snap as "snap <name>".
std::string installationPrefix(const AppBase &base)
{
    constexpr std::string_view kFlatpak = "flatpak ";
    if (base.label.empty())
        return {};
    const std::string_view label = base.label;
    return std::string(label.starts_with(kFlatpak) ? label.substr(kFlatpak.size()) : label) + ' ';
}

// Every program under the XDG cache and data folders of one installation.
void scanBase(const AppBase &base, StoreAdmission &admission, std::vector<WebKitApplication> &applications)
{
    const std::string &cacheRoot = base.paths.cacheHome;
    const std::string &dataRoot = base.paths.dataHome;
    std::set<std::string> programs;
    for (const std::string &root : { cacheRoot, dataRoot }) {
        if (root.empty())
            continue;
        for (std::string &program : subfolderNames(root))
            programs.insert(std::move(program));
    }
    const std::string prefix = installationPrefix(base);
    for (const std::string &program : programs) {
        WebKitApplication application
            = applicationIn(prefix + program, program, cacheRoot + '/' + program, dataRoot + '/' + program, admission);
        if (holdsAnything(application))
            applications.push_back(std::move(application));
    }
}

// surf: its cache folder is both WebKit's cache and data folder; its cookies
// are text in ~/.surf/cookies.txt.
void addSurf(const AppBase &base, StoreAdmission &admission, std::vector<WebKitApplication> &applications)
{
    const std::string surf = base.paths.home + "/.surf";
    WebKitApplication application
        = applicationIn(installationPrefix(base) + "surf", "surf", surf + "/cache", surf + "/cache", admission);
    application.cookieText = admitFile(surf + "/cookies.txt", admission);
    application.folders = { surf };
    if (holdsAnything(application))
        applications.push_back(std::move(application));
}

} // namespace

std::vector<WebKitApplication> findWebKitApplications(const HomeContext &home)
{
    std::vector<WebKitApplication> applications;
    StoreAdmission admission(home);
    // Bases that share their cache and data folders (a snap's `common` seen
    // as two homes) are looked into once.
    std::set<std::pair<std::string, std::string>> scanned;
    for (const AppBase &base : appBases(home)) {
        if (scanned.emplace(base.paths.cacheHome, base.paths.dataHome).second)
            scanBase(base, admission, applications);
        if (!base.paths.home.empty())
            addSurf(base, admission, applications);
    }
    return applications;
}

} // namespace quillet::urlcache::webkit
