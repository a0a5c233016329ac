#pragma once
// A digest of a whole folder tree, to show that an operation changed nothing.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillet::test_support {

// Every file, folder and link under `root` by path: a file by a digest of its
// bytes (a planted sparse giant by its size and change time), a link by its
// target text, so a file added, removed, renamed or changed shows.
std::map<std::string, std::string> treeDigest(const std::string &root);

// Runs `step` up to `attempts` times until one run leaves every tree under
// `roots` as it was; whether one did. For stores of a running application,
// which may write on its own at any time.
bool unchangedAcross(const std::vector<std::string> &roots, const std::function<void()> &step, int attempts = 4);

} // namespace quillet::test_support
