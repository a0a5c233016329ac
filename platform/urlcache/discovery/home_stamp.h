#pragma once
// A cheap fingerprint of where discovery looks first: the folders of every
// application base (the home, its XDG folders and those of each snap and
// flatpak). Installing a browser, or one creating its folders, changes the
// time of one of them, so an unchanged stamp lets a series of deletions keep
// the sources it discovered a moment before instead of looking again.

#include "../kit/home_context.h"

#include <optional>
#include <string>

namespace quillet::urlcache {

// The paths, identity and modification time of those folders, as one string;
// nothing when one of them changed so recently that a second change within
// the same tick of the file system's clock would leave its time as it is.
std::optional<std::string> homeStamp(const HomeContext &home);

} // namespace quillet::urlcache
