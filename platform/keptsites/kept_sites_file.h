#pragma once
// The kept-sites file: $XDG_CONFIG_HOME/quillet/kept-sites (by default
// ~/.config/quillet/kept-sites), plain UTF-8 text, one site a line, "#"
// comments and blank lines allowed.
//
// No file keeps nothing. A file that is there but cannot be read whole (no
// permission, not a regular file, too large, not UTF-8) is damaged: a caller
// deletes nothing then, since it cannot tell what the user meant to keep.

#include "kept_sites.h"

#include <QString>

#include <vector>

namespace quillet::keptsites {

// Where the list is kept for the user running the program.
QString defaultListPath();

struct LoadedList {
    KeptSites sites;
    std::vector<LineProblem> problems; // lines that name no site, in line order
    QString text; // the file's text; empty without a file
    bool exists = false;
    QString error; // why the file could not be read; empty when it could (or is not there)

    bool isDamaged() const { return !error.isEmpty(); }
};

// Reads the list at `path`. A missing file is an empty list when
// `missingIsEmpty`, else an error.
LoadedList loadList(const QString &path, bool missingIsEmpty = true);

// Writes `text` as the list at `path`, atomically: a temporary file beside it
// is renamed over it, so a reader sees the old list or the new one. The file
// keeps its owner and mode; a new file is readable by its owner alone, in a
// folder made when missing. Returns why it failed, or an empty text.
QString saveList(const QString &path, const QString &text);

} // namespace quillet::keptsites
