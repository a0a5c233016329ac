#pragma once
// The names of the containers of one Firefox profile, from its
// containers.json: {"identities": [{"userContextId": 5, "name": "Travel"}, …]}.
// The built-in containers carry no name there (Firefox shows them by a
// translated label) unless the user renamed them.

#include <urlcache/kit/home_context.h>

#include <cstdint>
#include <map>
#include <string>

namespace quillet::urlcache::firefox {

// The named containers of the profile in `profileDir`, by their id; empty
// when the file is missing or unreadable.
std::map<std::uint32_t, std::string> readContainerNames(const HomeContext &home, const std::string &profileDir);

} // namespace quillet::urlcache::firefox
