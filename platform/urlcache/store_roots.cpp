#include "store_roots.h"

#include "folder_entries.h"
#include "link_rule.h"
#include "unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

namespace quillet::urlcache {

namespace {

AppBase snapBase(
    const std::string &label, const std::string &home, const std::string &configHome, const std::string &common)
{
    return { label, HomePaths { home, configHome, common + "/.cache", home + "/.local/share" } };
}

} // namespace

bool isFolderPath(const std::string &path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFilePath(const std::string &path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string realPathOf(const std::string &path)
{
    if (path.empty())
        return {};
    // The kernel resolves the whole path in one open; realpath() would ask
    // about every component of it in turn.
    const UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!fd.isValid())
        return {};
    std::array<char, PATH_MAX> target {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length > 0 && static_cast<std::size_t>(length) < target.size() && target[0] == '/')
        return std::string(target.data(), static_cast<std::size_t>(length));
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool isWithinFolder(const std::string &path, const std::string &root)
{
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root == "/" || path[root.size()] == '/';
}

std::vector<std::string> subfolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    FolderListing listing(folder);
    while (const dirent *item = listing.next()) {
        const std::string_view name = item->d_name;
        // The kind from the folder itself spares a stat; links and file
        // systems that do not tell need one (a link loop fails it and is skipped).
        if (item->d_type == DT_DIR
            || ((item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) && isFolderPath(folder + '/' + item->d_name)))
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<AppBase> appBases(const HomePaths &user)
{
    std::vector<AppBase> bases { { std::string(), user } };
    if (user.home.empty())
        return bases;
    const std::string snaps = user.home + "/snap";
    for (const std::string &name : subfolderNames(snaps)) {
        const std::string common = snaps + '/' + name + "/common";
        // `current` links to the revision folder; its real path names the store once.
        const std::string current = realPathOf(snaps + '/' + name + "/current");
        if (!current.empty() && isFolderPath(current))
            bases.push_back(snapBase("snap " + name, current, current + "/.config", common));
        // Browsers that keep their data in `common` use it as their config
        // folder (Chromium) or as their home (Firefox, Thunderbird).
        if (isFolderPath(common)) {
            bases.push_back(snapBase("snap " + name, common, common, common));
            // One that follows the XDG rules with HOME there keeps it in common/.config.
            if (isFolderPath(common + "/.config"))
                bases.push_back(snapBase("snap " + name, common, common + "/.config", common));
        }
    }
    const std::string flatpaks = user.home + "/.var/app";
    for (const std::string &id : subfolderNames(flatpaks)) {
        const std::string app = flatpaks + '/' + id;
        bases.push_back({ "flatpak " + id, HomePaths { app, app + "/config", app + "/cache", app + "/data" } });
    }
    return bases;
}

std::string StoreAdmission::allowed(const std::string &path) const
{
    if (!followsLinkRule(path))
        return {};
    std::string real = realPathOf(path);
    // The root of the file system is never a store, whoever owns it.
    return real == "/" ? std::string() : real;
}

std::string StoreAdmission::admit(const std::string &path)
{
    std::string real = allowed(path);
    return admitReal(real) ? real : std::string();
}

bool StoreAdmission::admitReal(const std::string &real)
{
    return !real.empty() && m_admitted.insert(real).second;
}

std::string StoreAdmission::allowedFileIn(const std::string &realFolder, const std::string &relative) const
{
    if (realFolder.empty() || relative.empty())
        return {};
    std::string path = realFolder;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        path.append(1, '/').append(relative, start, slash - start);
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode)) {
            // A link on the way: where it leads decides.
            const std::string full = realFolder + '/' + relative;
            return isRegularFilePath(full) ? allowed(full) : std::string();
        }
        if (slash == relative.size())
            return S_ISREG(st.st_mode) ? path : std::string();
        start = slash + 1;
    }
    return {};
}

bool StoreAdmission::wasAdmittedReal(const std::string &real) const
{
    return m_admitted.count(real) != 0;
}

} // namespace quillet::urlcache
