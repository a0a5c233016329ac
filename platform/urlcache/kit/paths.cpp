#include "paths.h"

#include "folder_entries.h"
#include "unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

namespace quillet::urlcache {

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

std::string realPathOrSame(const std::string &path)
{
    std::string real = realPathOf(path);
    return real.empty() ? path : real;
}

bool isWithinFolder(std::string_view path, std::string_view root)
{
    if (root.empty() || !path.starts_with(root))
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

} // namespace quillet::urlcache
