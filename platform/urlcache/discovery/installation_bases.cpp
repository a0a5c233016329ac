#include "installation_bases.h"

#include <urlcache/kit/paths.h>

namespace quillet::urlcache {

namespace {

AppBase snapBase(
    const std::string &name, const std::string &home, const std::string &configHome, const std::string &common)
{
    return { "snap " + name, HomePaths { home, configHome, common + "/.cache", home + "/.local/share" },
        Installation::Snap, name };
}

} // namespace

SourceOrigin AppBase::originOf(std::string engine, std::string application, std::string profile) const
{
    SourceOrigin origin;
    origin.engine = std::move(engine);
    origin.installation = installation;
    origin.package = package;
    origin.application = std::move(application);
    origin.profile = std::move(profile);
    return origin;
}

std::vector<AppBase> appBases(const HomeContext &home)
{
    const HomePaths &user = home.paths();
    std::vector<AppBase> bases { { std::string(), user, Installation::Native, std::string() } };
    if (user.home.empty())
        return bases;
    const std::string snaps = user.home + "/snap";
    for (const std::string &name : subfolderNames(snaps)) {
        const std::string common = snaps + '/' + name + "/common";
        // `current` links to the revision folder; its real path names the store once.
        const std::string current = realPathOf(snaps + '/' + name + "/current");
        if (!current.empty() && isFolderPath(current))
            bases.push_back(snapBase(name, current, current + "/.config", common));
        // Browsers that keep their data in `common` use it as their config
        // folder (Chromium) or as their home (Firefox, Thunderbird).
        if (isFolderPath(common)) {
            bases.push_back(snapBase(name, common, common, common));
            // One that follows the XDG rules with HOME there keeps it in common/.config.
            if (isFolderPath(common + "/.config"))
                bases.push_back(snapBase(name, common, common + "/.config", common));
        }
    }
    const std::string flatpaks = user.home + "/.var/app";
    for (const std::string &id : subfolderNames(flatpaks)) {
        const std::string app = flatpaks + '/' + id;
        bases.push_back({ "flatpak " + id, HomePaths { app, app + "/config", app + "/cache", app + "/data" },
            Installation::Flatpak, id });
    }
    return bases;
}

} // namespace quillet::urlcache
