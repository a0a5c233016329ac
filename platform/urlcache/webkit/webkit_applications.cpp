#include "webkit_applications.h"

#include <urlcache/discovery/application_names.h>
#include <urlcache/discovery/installation_bases.h>
#include <urlcache/kit/paths.h>

#include <set>
#include <string_view>
#include <utility>

namespace quillet::urlcache::webkit {

namespace {

constexpr const char *kCacheFolder = "WebKitCache";

// The stores of `program`, whose folders are `program` under the cache roots
// and `dataRoot`, that no other program was given before. Paths are looked
// up relative to each root: most programs under the XDG folders are no
// WebKit applications, and a short relative lookup costs the kernel far less
// than walking the whole path again for every probe.
WebKitApplication applicationIn(const std::string &name, const std::string &program,
    const std::vector<std::string> &cacheRoots, const std::string &dataRoot, DiscoveryContext &context)
{
    WebKitApplication application;
    application.name = name;
    std::vector<std::string> roots = cacheRoots;
    roots.push_back(dataRoot);
    for (const std::string &root : roots) {
        // Some programs (Tauri's among them) put the cache in their data folder.
        if (std::string real = context.admitFolderIn(root, program + '/' + kCacheFolder); !real.empty())
            application.caches.push_back(std::move(real));
    }
    application.cookieDatabase
        = context.admitFileIn(dataRoot, program + (program == "luakit" ? "/cookies.db" : "/cookies.sqlite"));
    application.epiphanyHistory = context.admitFileIn(dataRoot, program + "/ephy-history.db");
    if (program == "luakit")
        application.luakitHistory = context.admitFileIn(dataRoot, program + "/history.db");
    return application;
}

// The folders of `program` whose open files tell that the application runs.
void addFolders(WebKitApplication &application, const std::vector<std::string> &roots, const std::string &program)
{
    for (const std::string &root : roots) {
        if (const std::string folder = root + '/' + program; isFolderPath(folder))
            application.folders.push_back(folder);
    }
}

// Where the programs of an installation keep their caches. A snap's are in
// its `common` folder when the snap moves XDG_CACHE_HOME there, else in the
// `.cache` of its home, the revision folder that `current` links to: both
// are looked into.
std::vector<std::string> cacheRootsOf(const AppBase &base)
{
    std::vector<std::string> roots;
    if (!base.paths.cacheHome.empty())
        roots.push_back(base.paths.cacheHome);
    if (base.installation == Installation::Snap && !base.paths.home.empty()) {
        if (std::string ownCache = base.paths.home + "/.cache"; ownCache != base.paths.cacheHome)
            roots.push_back(std::move(ownCache));
    }
    return roots;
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
void scanBase(const AppBase &base, DiscoveryContext &context, std::vector<WebKitApplication> &applications)
{
    const std::vector<std::string> cacheRoots = cacheRootsOf(base);
    const std::string &dataRoot = base.paths.dataHome;
    std::vector<std::string> roots = cacheRoots;
    if (!dataRoot.empty())
        roots.push_back(dataRoot);
    std::set<std::string> programs;
    for (const std::string &root : roots) {
        for (const std::string &program : context.census().subfolders(root))
            programs.insert(program);
    }
    const std::string prefix = installationPrefix(base);
    for (const std::string &program : programs) {
        WebKitApplication application = applicationIn(prefix + program, program, cacheRoots, dataRoot, context);
        if (holdsAnything(application)) {
            application.origin = base.originOf("webkit", applicationName(program), {});
            addFolders(application, roots, program);
            applications.push_back(std::move(application));
        }
    }
}

// surf: its cache folder is both WebKit's cache and data folder; its cookies
// are text in ~/.surf/cookies.txt.
void addSurf(const AppBase &base, DiscoveryContext &context, std::vector<WebKitApplication> &applications)
{
    const std::string surf = base.paths.home + "/.surf";
    if (!isFolderPath(surf))
        return;
    WebKitApplication application = applicationIn(installationPrefix(base) + "surf", "cache", { surf }, surf, context);
    application.cookieText = context.admitFileIn(surf, "cookies.txt");
    application.folders = { surf };
    application.origin = base.originOf("webkit", applicationName("surf"), {});
    if (holdsAnything(application))
        applications.push_back(std::move(application));
}

} // namespace

std::vector<WebKitApplication> findWebKitApplications(DiscoveryContext &context)
{
    std::vector<WebKitApplication> applications;
    // Bases that share their folders (a snap's `common` seen as two homes)
    // are looked into once.
    std::set<std::pair<std::string, std::string>> scanned;
    std::set<std::string> homes;
    for (const AppBase &base : context.census().bases()) {
        if (scanned.emplace(base.paths.cacheHome, base.paths.dataHome).second)
            scanBase(base, context, applications);
        if (!base.paths.home.empty() && homes.insert(base.paths.home).second)
            addSurf(base, context, applications);
    }
    return applications;
}

} // namespace quillet::urlcache::webkit
