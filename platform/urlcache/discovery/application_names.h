#pragma once
// The names people know applications by, from the folders the applications
// keep their stores in: "BraveSoftware/Brave-Browser" is "Brave", "Code" is
// "Visual Studio Code", "epiphany" is "GNOME Web".

#include <string>
#include <string_view>

namespace quillet::urlcache {

// The name of the application that keeps its stores in `folder` (a path
// relative to its base folder, or a folder name). A folder this code does not
// know is named by its last part, as it is.
std::string applicationName(std::string_view folder);

} // namespace quillet::urlcache
