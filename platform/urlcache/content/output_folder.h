#pragma once
// A folder that cached content is saved into: every file is made inside it
// by a plain name derived from the entry's address, never through a link,
// never over a file already there (two entries with one name get "name (2)").
// Content is written under a hidden working name and given its own name only
// once it is all there: a run that stops part-way never leaves a cut file
// under a name that looks finished. One object serves one thread at a time.

#include <urlcache/kit/result.h>
#include <urlcache/kit/unique_fd.h>

#include <sys/types.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace quillet::urlcache {

// A file name for the content of `url`: the last segment of its path (else
// its host, else "content"), without query or fragment, with every byte that
// could leave a folder or hide (`/`, `\`, NUL, controls, a leading dot)
// replaced, and cut to a length every file system takes, keeping the
// extension. `suffix` (e.g. ".partial") is added before the extension.
std::string contentFileName(std::string_view url, std::string_view suffix = {});

enum class OutputFolderError { NotAFolder, CannotCreate, CannotOpen, LinkRefused };

class OutputFolder {
public:
    // Opens the folder at `path` for `caller` (the user whose files are
    // written), made with its parents when missing. The path is walked one
    // name at a time; a symbolic link on the way is followed only when it is
    // the caller's (or the system's) and lies in a folder no other user can
    // change: a link another user planted never chooses where files land.
    static Result<OutputFolder, OutputFolderError> open(const std::string &path, uid_t caller);

    // Creates a new file for writing named `name`, or "name (2)", "name (3)"
    // ... when that is taken; `chosen` receives the name used. Invalid when
    // no name can be made.
    UniqueFd createFile(const std::string &name, std::string &chosen) const;
    // Creates the hidden file that the content for `name` is written into
    // before it has its name (".name.quillet-part", or ".name.N.quillet-part"
    // when that is taken); `temporary` receives the name used. Invalid when
    // no name can be made.
    UniqueFd createWorkingFile(const std::string &name, std::string &temporary) const;
    // Removes a file this folder created (content that must not stay).
    void removeFile(const std::string &name) const;
    // Renames a created file to a free name from `wanted` (never over a file
    // already there); `name` receives it.
    bool renameFile(std::string &name, const std::string &wanted) const;

    // Gives a created file the name `name`, in place of a file of that name
    // already there (Save As, where the user chose to replace it); a link of
    // that name is replaced, never followed.
    bool replaceFile(const std::string &created, const std::string &name) const;
    // The folder, open: for removing a working file from a signal handler.
    int descriptor() const { return m_fd.get(); }

private:
    explicit OutputFolder(UniqueFd fd)
        : m_fd(std::move(fd))
    {
    }
    // Where the search for a free name from `wanted` starts, and what it found.
    int firstNumberFor(const std::string &wanted) const;
    void numberTaken(const std::string &wanted, int number) const;

    UniqueFd m_fd;
    // The number last given to each name that was taken already: the next
    // file of that name is looked for from there, instead of trying every
    // name before it again (thousands of entries named "index.html" would
    // otherwise cost a square of their number in tries).
    mutable std::unordered_map<std::string, int> m_lastNumbers;
};

} // namespace quillet::urlcache
