#include "chromium_app_stores.h"

#include <urlcache/discovery/application_names.h>

#include <string>

namespace quillet::urlcache::chromium {

namespace {

// A folder holding the engine's own store: a cookie database or a simple cache.
bool isEngineStore(const std::string &folder)
{
    return isSqliteFile(folder + "/Cookies") || !simpleCacheUnder(folder).empty();
}

void addStore(ChromiumProfile profile, StoreAdmission &admission, std::vector<ChromiumProfile> &profiles)
{
    const std::string realProfile = admission.allowed(profile.profileDir);
    if (realProfile.empty() || admission.wasAdmittedReal(realProfile)
        || !completeChromiumProfile(admission, realProfile, profile))
        return;
    admission.admitReal(realProfile);
    profiles.push_back(std::move(profile));
}

// The store `name` (empty: the user-data folder itself) of the application
// whose user-data folder is `folder` under its base.
ChromiumProfile storeOf(const AppBase &base, const std::string &folder, std::string name, std::string userDataDir)
{
    ChromiumProfile profile;
    profile.installation = base.label;
    profile.origin = base.originOf("chromium", applicationName(folder), name);
    profile.browser = folder;
    profile.profileDir = name.empty() ? userDataDir : userDataDir + '/' + name;
    profile.name = std::move(name);
    profile.userDataDir = std::move(userDataDir);
    return profile;
}

// Electron applications keep their store in their user-data folder and each
// persistent session under Partitions/; a Chromium started with a user-data
// folder of its own there keeps profile folders instead.
void addElectronStores(const AppBase &base, DiscoveryContext &context, std::vector<ChromiumProfile> &profiles)
{
    const std::string &config = base.paths.configHome;
    StoreAdmission &admission = context.admission();
    // Most folders of the config folder belong to no engine at all: a glance
    // relative to the config folder passes them over without walking their
    // whole paths again for every file a store would hold.
    const auto mayHoldStore = [&](const std::string &application) {
        for (const char *item : { "/Cookies", "/Cache", "/Partitions", "/Local State" }) {
            if (context.probe().exists(config, application + item))
                return true;
        }
        return false;
    };
    for (const std::string &application : context.census().subfolders(config)) {
        if (!mayHoldStore(application))
            continue;
        const std::string userDataDir = config + '/' + application;
        std::vector<std::string> names;
        if (isEngineStore(userDataDir))
            names.emplace_back();
        for (const std::string &partition : subfolderNames(userDataDir + "/Partitions")) {
            if (isEngineStore(userDataDir + "/Partitions/" + partition))
                names.push_back("Partitions/" + partition);
        }
        if (isRegularFilePath(userDataDir + "/Local State")) {
            for (const std::string &name : chromiumProfileNames(admission.home(), userDataDir)) {
                if (isEngineStore(userDataDir + '/' + name) || isRegularFilePath(userDataDir + '/' + name + "/History"))
                    names.push_back(name);
            }
        }
        for (std::string &name : names) {
            // Electron keeps the cache inside the store; a browser's profile
            // folders have it under the cache folder.
            const bool electron = name.empty() || name.starts_with("Partitions/");
            ChromiumProfile profile = storeOf(base, application, std::move(name), userDataDir);
            if (electron)
                profile.cacheDir = simpleCacheUnder(profile.profileDir);
            if (profile.cacheDir.empty())
                profile.cacheDir = chromiumCacheFolderOf(base.paths, profile.profileDir);
            profile.heldFolders = { userDataDir };
            addStore(std::move(profile), admission, profiles);
        }
    }
}

// QtWebEngine's default places: the storage under the application's data
// folder, its cache at the same relative path under the cache folder.
void addQtWebEngineStorages(
    const AppBase &base, const std::string &relative, StoreAdmission &admission, std::vector<ChromiumProfile> &profiles)
{
    const std::string engine = base.paths.dataHome + '/' + relative + "/QtWebEngine";
    if (!isFolderPath(engine))
        return;
    for (const std::string &storage : subfolderNames(engine)) {
        ChromiumProfile profile = storeOf(base, relative, storage, engine);
        profile.browser = relative + "/QtWebEngine";
        const std::string cacheFolder = base.paths.cacheHome + '/' + relative + "/QtWebEngine/" + storage;
        profile.cacheDir = simpleCacheUnder(cacheFolder);
        if (profile.cacheDir.empty())
            profile.cacheDir = simpleCacheUnder(profile.profileDir);
        profile.heldFolders = { profile.profileDir, cacheFolder };
        addStore(std::move(profile), admission, profiles);
    }
}

void addQtWebEngineStores(const AppBase &base, DiscoveryContext &context, std::vector<ChromiumProfile> &profiles)
{
    const HomePaths &paths = base.paths;
    HomeCensus &census = context.census();
    StoreAdmission &admission = context.admission();
    if (paths.dataHome.empty())
        return;
    for (const std::string &application : census.subfolders(paths.dataHome)) {
        addQtWebEngineStorages(base, application, admission, profiles);
        // Qt puts the organisation's folder first when the application names one.
        for (const std::string &inner : subfolderNames(paths.dataHome + '/' + application))
            addQtWebEngineStorages(base, application + '/' + inner, admission, profiles);
    }

    // qutebrowser: its own storage folder and history.sqlite.
    const std::string qutebrowserData = paths.dataHome + "/qutebrowser";
    if (census.lists(paths.dataHome, "qutebrowser") && isFolderPath(qutebrowserData + "/webengine")) {
        ChromiumProfile profile = storeOf(base, "qutebrowser", "webengine", qutebrowserData);
        profile.cacheDir = simpleCacheUnder(paths.cacheHome + "/qutebrowser/webengine");
        profile.heldFolders = { qutebrowserData, paths.cacheHome + "/qutebrowser" };
        profile.appHistoryPath = qutebrowserData + "/history.sqlite";
        profile.appHistoryFormat = AppHistoryFormat::Qutebrowser;
        addStore(std::move(profile), admission, profiles);
    }

    // Falkon: one folder per profile, the cache under the cache folder by profile name.
    if (paths.configHome.empty() || !census.lists(paths.configHome, "falkon"))
        return;
    const std::string falkonProfiles = paths.configHome + "/falkon/profiles";
    for (const std::string &name : subfolderNames(falkonProfiles)) {
        ChromiumProfile profile = storeOf(base, "falkon", name, falkonProfiles);
        const std::string cacheFolder = paths.cacheHome + "/falkon/" + name;
        profile.cacheDir = simpleCacheUnder(cacheFolder);
        profile.heldFolders = { profile.profileDir, cacheFolder };
        profile.appHistoryPath = profile.profileDir + "/browsedata.db";
        profile.appHistoryFormat = AppHistoryFormat::Falkon;
        addStore(std::move(profile), admission, profiles);
    }
}

} // namespace

void addChromiumAppStores(const AppBase &base, DiscoveryContext &context, std::vector<ChromiumProfile> &profiles)
{
    addQtWebEngineStores(base, context, profiles);
    addElectronStores(base, context, profiles);
}

} // namespace quillet::urlcache::chromium
