#pragma once
// Looks at paths inside folders, relative to them: each folder is opened once,
// at its first look, so a look walks only the relative part, not the folder's
// whole path again. Discovery asks hundreds of such questions of the config,
// cache and data folders of every installation, and most of the names it
// asks about belong to no engine at all. Nothing is kept past the probe, so a
// later discovery sees the folders as they are then.

#include "unique_fd.h"

#include <string>
#include <unordered_map>

struct stat;

namespace quillet::urlcache {

class FolderProbe {
public:
    // `folder/relative` is there (links followed, as isFolderPath() and
    // isRegularFilePath() follow them). A folder that cannot be opened, an
    // empty `relative` or one that starts with '/' is there for nothing.
    bool exists(const std::string &folder, const std::string &relative);
    bool isFolder(const std::string &folder, const std::string &relative);
    bool isRegularFile(const std::string &folder, const std::string &relative);
    // A regular file that is no link itself; the folders above it may be.
    bool isPlainFile(const std::string &folder, const std::string &relative);

private:
    bool statAt(const std::string &folder, const std::string &relative, int flags, struct stat &st);

    std::unordered_map<std::string, UniqueFd> m_folders; // by the path asked about
};

} // namespace quillet::urlcache
