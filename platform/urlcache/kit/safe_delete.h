#pragma once
// Deletes browser files only inside a given folder, by plain name, and never
// through a symbolic link: the folder is reached only as the link rule allows,
// the name may not leave the folder, and only a regular file is unlinked.

#include "home_context.h"
#include "unique_fd.h"

#include <string>
#include <string_view>

namespace quillet::urlcache {

enum class SafeDeleteResult {
    Deleted,
    NotFound, // no file of that name
    Refused, // the name leaves the folder, or names a link, folder or other non-regular file
    Failed, // the folder could not be opened, or unlink failed
};

// An open folder in which files are deleted by name.
class SafeFolder {
public:
    // Opens `path` as a folder where the link rule of `home` allows (else
    // isOpen() is false).
    SafeFolder(const HomeContext &home, const std::string &path);

    bool isOpen() const { return m_fd.isValid(); }
    // Whether `name` is a regular file inside the folder (not a link).
    bool holdsRegularFile(std::string_view name) const;
    // Whether `name` is absent, or a regular file that removeFile would delete:
    // what a deletion of several files checks of each before it removes any.
    bool isAbsentOrRegularFile(std::string_view name) const;
    SafeDeleteResult removeFile(std::string_view name) const;
    int descriptor() const { return m_fd.get(); }

private:
    UniqueFd m_fd;
};

// True when `name` is one plain file name: not empty, no '/', not "." or "..".
bool isPlainFileName(std::string_view name);

// Deletes the regular file `name` inside `folder`.
SafeDeleteResult deleteFileInFolder(const HomeContext &home, const std::string &folder, std::string_view name);

} // namespace quillet::urlcache
