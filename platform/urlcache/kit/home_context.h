#pragma once
// Which home is read, its folders and who owns it. It is made once, in a
// program's `main` (the user's own home, or `--home` for the command line),
// and handed down to discovery, the link rule, the in-use rule and deletion:
// nothing below asks the environment or the process's ids again, so the same
// code serves the user's own home and another home examined read-only.

#include <sys/types.h>

#include <string>

namespace quillet::urlcache {

// Where a user's applications keep their files: the home folder and the XDG
// base folders.
struct HomePaths {
    std::string home; // $HOME
    std::string configHome; // $XDG_CONFIG_HOME, else $HOME/.config
    std::string cacheHome; // $XDG_CACHE_HOME, else $HOME/.cache
    std::string dataHome; // $XDG_DATA_HOME, else $HOME/.local/share

    // The folders that follow from one home folder, with no XDG overrides.
    static HomePaths forHome(const std::string &home);
};

class HomeContext {
public:
    // Another home (`--home`), given by its real path: its folders follow from
    // it alone, its owner is the folder's owner, and nothing of `callerHome`
    // (the caller's own home) is reached from it unless it lies inside it.
    static HomeContext otherHome(const std::string &home, const std::string &callerHome);

    // A home with these folders and owner (fixtures, tests).
    HomeContext(HomePaths paths, uid_t owner, std::string excludedFolder = {});

    const HomePaths &paths() const { return m_paths; }
    // Whose files the stores of this home are: links are followed only to
    // that user's files, and only that user's processes hold the stores open.
    uid_t owner() const { return m_owner; }
    // The real path of a folder never reached from this home (the caller's
    // own home when another home is read); empty for none.
    const std::string &excludedFolder() const { return m_excludedFolder; }

private:
    HomePaths m_paths;
    uid_t m_owner;
    std::string m_excludedFolder;
};

// The owner of the folder `home`, or `fallback` when it cannot be looked at.
uid_t ownerOfHome(const std::string &home, uid_t fallback);

} // namespace quillet::urlcache
