#include "home_stamp.h"

#include "../kit/clock.h"
#include "../kit/paths.h"
#include "installation_bases.h"
#include "store_admission.h"

#include <sys/stat.h>

namespace quillet::urlcache {

namespace {

// Returns false when the folder changed within the last moment.
bool appendFolder(std::string &stamp, const std::string &path, std::int64_t nowNs)
{
    stamp.append(path).append(1, '\0');
    struct stat st { };
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        stamp.append("-;");
        return true;
    }
    stamp.append(std::to_string(st.st_dev))
        .append(1, ':')
        .append(std::to_string(st.st_ino))
        .append(1, ':')
        .append(std::to_string(st.st_mtim.tv_sec))
        .append(1, '.')
        .append(std::to_string(st.st_mtim.tv_nsec))
        .append(1, ';');
    const std::int64_t mtimeNs = std::int64_t { st.st_mtim.tv_sec } * 1'000'000'000 + st.st_mtim.tv_nsec;
    return nowNs - mtimeNs > kFolderQuietNs;
}

} // namespace

std::optional<std::string> homeStamp(const HomeContext &home)
{
    const std::int64_t nowNs = wallClockNs();
    const HomePaths &paths = home.paths();
    std::string stamp;
    // The snap and flatpak folders themselves: a package installed or removed.
    bool settled = appendFolder(stamp, paths.home + "/snap", nowNs);
    settled = appendFolder(stamp, paths.home + "/.var/app", nowNs) && settled;
    for (const AppBase &base : appBases(home)) {
        for (const std::string *folder :
            { &base.paths.home, &base.paths.configHome, &base.paths.cacheHome, &base.paths.dataHome })
            settled = appendFolder(stamp, *folder, nowNs) && settled;
    }
    if (!settled)
        return std::nullopt;
    return stamp;
}

} // namespace quillet::urlcache
