#pragma once
// A cheap fingerprint of where discovery looks first: the folders of every
// application base (the home, its XDG folders and those of each snap and
// flatpak). Installing a browser, or one creating its folders, changes the
// time of one of them, so an unchanged stamp lets a series of deletions keep
// the sources it discovered a moment before instead of looking again.

#include <urlcache/kit/home_context.h>

#include <optional>
#include <string>
#include <vector>

namespace quillet::urlcache {

// The paths, identity and modification time of those folders, as one string;
// nothing when one of them changed so recently that a second change within
// the same tick of the file system's clock would leave its time as it is.
std::optional<std::string> homeStamp(const HomeContext &home);

// Those folders: the snap and flatpak folders first, then the folders of
// every application base. Finding them lists the snaps and flatpaks; a stamp
// taken again of the same list tells a change as well, since installing or
// removing a package changes the time of the first two.
std::vector<std::string> stampFolders(const HomeContext &home);
std::optional<std::string> homeStamp(const std::vector<std::string> &folders);

} // namespace quillet::urlcache
