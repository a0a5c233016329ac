#pragma once
// Reads the profile folder names a Chromium-family browser lists in its
// `Local State` file (the keys of `profile.info_cache`).

#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache::chromium {

// The names as the file gives them, unchecked; none when the text is not JSON
// of that shape.
std::vector<std::string> profileNamesFromLocalState(std::string_view json);

} // namespace quillet::urlcache::chromium
