#pragma once
// What a path is, where it really leads, and whether it lies inside a folder:
// the one answer to each, for every layer above.

#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

bool isFolderPath(const std::string &path);
bool isRegularFilePath(const std::string &path);
// The resolved path, or empty when it does not exist or cannot be resolved.
std::string realPathOf(const std::string &path);
// The resolved path, or `path` itself when it cannot be resolved.
std::string realPathOrSame(const std::string &path);
// `path` is `root` or lies below it (both as written; nothing is resolved).
bool isWithinFolder(std::string_view path, std::string_view root);
// The names of the folders in `folder` (links to folders included), sorted.
// An unreadable or missing folder has none.
std::vector<std::string> subfolderNames(const std::string &folder);

} // namespace quillet::urlcache
