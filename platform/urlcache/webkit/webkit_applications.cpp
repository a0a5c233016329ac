#include "webkit_applications.h"

#include "../kit/folder_entries.h"
#include "../kit/safe_delete.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace quillet::urlcache::webkit {

namespace {

constexpr const char *kCacheFolder = "WebKitCache";

bool isFolder(const std::string &path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string &path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> subFolders(const HomeContext &home, const std::string &folder)
{
    std::vector<std::string> names;
    const SafeFolder opened(home, folder);
    if (opened.isOpen()) {
        forEachFolderEntry(opened.descriptor(), [&](std::string_view name, bool folderEntry) {
            if (folderEntry)
                names.emplace_back(name);
        });
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The stores of one program with base folders `cacheBase` and `dataBase`.
WebKitApplication applicationIn(
    const std::string &name, const std::string &program, const std::string &cacheBase, const std::string &dataBase)
{
    WebKitApplication application;
    application.name = name;
    for (const std::string &base : { cacheBase, dataBase }) {
        // Some programs (Tauri's among them) put the cache in their data folder.
        if (isFolder(base + '/' + kCacheFolder)
            && std::find(application.caches.begin(), application.caches.end(), base + '/' + kCacheFolder)
                == application.caches.end())
            application.caches.push_back(base + '/' + kCacheFolder);
        if (isFolder(base))
            application.folders.push_back(base);
    }
    const std::string cookies = dataBase + (program == "luakit" ? "/cookies.db" : "/cookies.sqlite");
    if (isFile(cookies))
        application.cookieDatabase = cookies;
    if (isFile(dataBase + "/ephy-history.db"))
        application.epiphanyHistory = dataBase + "/ephy-history.db";
    if (program == "luakit" && isFile(dataBase + "/history.db"))
        application.luakitHistory = dataBase + "/history.db";
    return application;
}

bool holdsAnything(const WebKitApplication &application)
{
    return !application.caches.empty() || !application.cookieDatabase.empty() || !application.cookieText.empty()
        || !application.epiphanyHistory.empty() || !application.luakitHistory.empty();
}

// Programs under one pair of XDG cache and data folders, named by `prefix`.
void scanBases(const HomeContext &home, const std::string &cacheRoot, const std::string &dataRoot,
    const std::string &prefix, std::set<std::string> &seen, std::vector<WebKitApplication> &applications)
{
    std::set<std::string> programs;
    for (const std::string &root : { cacheRoot, dataRoot }) {
        for (const std::string &program : subFolders(home, root))
            programs.insert(program);
    }
    for (const std::string &program : programs) {
        const std::string cacheBase = cacheRoot + '/' + program;
        const std::string dataBase = dataRoot + '/' + program;
        if (!seen.insert(cacheBase + '\n' + dataBase).second)
            continue;
        WebKitApplication application = applicationIn(prefix + program, program, cacheBase, dataBase);
        if (holdsAnything(application))
            applications.push_back(std::move(application));
    }
}

} // namespace

std::vector<WebKitApplication> findWebKitApplications(const HomeContext &home)
{
    const HomePaths &paths = home.paths();
    std::vector<WebKitApplication> applications;
    std::set<std::string> seen;
    scanBases(home, paths.cacheHome, paths.dataHome, std::string(), seen, applications);
    if (!paths.home.empty()) {
        const std::string flatpaks = paths.home + "/.var/app";
        for (const std::string &id : subFolders(home, flatpaks))
            scanBases(
                home, flatpaks + '/' + id + "/cache", flatpaks + '/' + id + "/data", id + ' ', seen, applications);

        // surf: its cache folder is both WebKit's cache and data folder; its
        // cookies are text in ~/.surf/cookies.txt.
        const std::string surf = paths.home + "/.surf";
        WebKitApplication application = applicationIn("surf", "surf", surf + "/cache", surf + "/cache");
        if (isFile(surf + "/cookies.txt"))
            application.cookieText = surf + "/cookies.txt";
        application.folders = { surf };
        if (holdsAnything(application))
            applications.push_back(std::move(application));
    }
    return applications;
}

} // namespace quillet::urlcache::webkit
