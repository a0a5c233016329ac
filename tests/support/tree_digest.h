#pragma once
// A digest of a whole folder tree, to show that an operation changed nothing.

#include <map>
#include <string>

namespace quillet::test_support {

// Every file, folder and link under `root` by path: a file by a digest of its
// bytes (a planted sparse giant by its size and change time), a link by its
// target text, so a file added, removed, renamed or changed shows.
std::map<std::string, std::string> treeDigest(const std::string &root);

} // namespace quillet::test_support
