/*
 * Turns a list of folders into one string to compare with a later one. stampFolders() gathers the
 * paths, appendFolder() adds the state of each, and homeStamp() gives the string only when all of
 * them have been quiet long enough. The order of the list is part of the stamp.
 */
#include "home_stamp.h"

#include "installation_bases.h"
#include "store_admission.h"
#include <urlcache/kit/clock.h>
#include <urlcache/kit/paths.h>

#include <sys/stat.h>

namespace quillet::urlcache {

namespace {

// Returns false when the folder changed within the last moment.
bool appendFolder(std::string &stamp, const std::string &path, std::int64_t nowNs)
{
    stamp.append(path).append(1, '\0');
    struct stat st { };
    // A folder that is not there is stamped as "-" and counts as settled; creating it later
    // changes the stamp.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        stamp.append("-;");
        return true;
    }
    // Device and inode tell apart a folder put in place of another with the same time.
    stamp.append(std::to_string(st.st_dev))
        .append(1, ':')
        .append(std::to_string(st.st_ino))
        .append(1, ':')
        .append(std::to_string(st.st_mtim.tv_sec))
        .append(1, '.')
        .append(std::to_string(st.st_mtim.tv_nsec))
        .append(1, ';');
    const std::int64_t mtimeNs = std::int64_t { st.st_mtim.tv_sec } * 1'000'000'000 + st.st_mtim.tv_nsec;
    // A time ahead of the clock gives a negative age, so it counts as just changed.
    return nowNs - mtimeNs > kFolderQuietNs;
}

} // namespace

std::vector<std::string> stampFolders(const HomeContext &home)
{
    const HomePaths &paths = home.paths();
    // The snap and flatpak folders themselves: a package installed or removed.
    std::vector<std::string> folders { paths.home + "/snap", paths.home + "/.var/app" };
    for (const AppBase &base : appBases(home)) {
        for (const std::string *folder :
            { &base.paths.home, &base.paths.configHome, &base.paths.cacheHome, &base.paths.dataHome })
            folders.push_back(*folder);
    }
    return folders;
}

std::optional<std::string> homeStamp(const std::vector<std::string> &folders)
{
    // Read once, before any folder is looked at: one that changes during the loop is then too
    // recent to settle.
    const std::int64_t nowNs = wallClockNs();
    std::string stamp;
    bool settled = true;
    for (const std::string &folder : folders)
        settled = appendFolder(stamp, folder, nowNs) && settled;
    if (!settled)
        return std::nullopt;
    return stamp;
}

std::optional<std::string> homeStamp(const HomeContext &home)
{
    return homeStamp(stampFolders(home));
}

} // namespace quillet::urlcache
