#pragma once
// Looks at paths inside one folder, relative to it: the folder is opened
// once, so each look walks only the relative part, not the folder's whole
// path again. Discovery asks hundreds of such questions of one config folder.
// Links are followed, as isFolderPath() and isRegularFilePath() do. The
// folder is opened at the first look, so a probe never asked costs nothing.

#include "unique_fd.h"

#include <string>

struct stat;

namespace quillet::urlcache {

class FolderProbe {
public:
    // A probe of a folder that cannot be opened answers false to everything.
    explicit FolderProbe(std::string folder);

    bool exists(const std::string &relative) const;
    bool isFolder(const std::string &relative) const;
    bool isRegularFile(const std::string &relative) const;

private:
    bool statAt(const std::string &relative, struct stat &st) const;

    std::string m_folder;
    mutable UniqueFd m_fd;
    mutable bool m_opened = false;
};

} // namespace quillet::urlcache
