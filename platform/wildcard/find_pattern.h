#pragma once
// The pattern a Find search looks for, built from the typed text and its two
// options. The Find window and the command line build it the same way.

#include <QString>

namespace plat {

// The text as typed for a whole-string search, else trimmed of spaces (only
// the space character) and put between two stars; upper-cased unless the
// search is case sensitive.
QString buildFindPattern(const QString &text, bool matchWholeString, bool caseSensitive);

} // namespace plat
