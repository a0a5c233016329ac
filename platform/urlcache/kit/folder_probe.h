#pragma once
// Looks at paths inside one folder, relative to it: the folder is opened
// once, so each look walks only the relative part, not the folder's whole
// path again. Discovery asks hundreds of such questions of one config folder.
// Links are followed, as isFolderPath() and isRegularFilePath() do.

#include "unique_fd.h"

#include <string>

namespace quillet::urlcache {

class FolderProbe {
public:
    // A probe of a folder that cannot be opened answers false to everything.
    explicit FolderProbe(const std::string &folder);

    bool isOpen() const { return m_fd.isValid(); }
    bool exists(const std::string &relative) const;
    bool isFolder(const std::string &relative) const;
    bool isRegularFile(const std::string &relative) const;

private:
    UniqueFd m_fd;
};

} // namespace quillet::urlcache
