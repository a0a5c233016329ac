#pragma once
// Finds the profiles of Firefox and of the applications built on the same
// engine (Thunderbird, SeaMonkey, LibreWolf, Waterfox, Floorp, Zen, Pale Moon,
// Firefox PWA), in every installation: native, snap and flatpak (see
// store_roots.h).
//
// Most keep a profiles.ini in a profile root: Firefox in
// $XDG_CONFIG_HOME/mozilla/firefox (current releases) and ~/.mozilla/firefox
// (older ones, and current ones that found it existing); the others in a
// folder of their own. Besides the roots known by name, every folder of the
// home whose name starts with a dot and every folder of the config folder that
// holds a profiles.ini is a root, so that a new fork needs no change here. A
// relative profile keeps its cache under the cache folder at the root's path
// without its leading dot; one elsewhere keeps it inside itself.

#include <urlcache/discovery/discovery_context.h>
#include <urlcache/source/source_origin.h>

#include <string>
#include <vector>

namespace quillet::urlcache::firefox {

struct FirefoxProfile {
    std::string name; // Name= in profiles.ini
    std::string profileDir; // holds cookies.sqlite, places.sqlite, .parentlock
    std::string cacheDir; // the profile's cache2 folder; may not exist; empty when it may not be used
    std::string application; // e.g. "firefox", "thunderbird", "librewolf"
    std::string installation; // empty for a native install, else e.g. "snap firefox"
    SourceOrigin origin; // the store kind left empty
};

// Every registered profile whose folder exists inside the home (or an XDG
// folder the user named), each once even when several roots name it.
std::vector<FirefoxProfile> findFirefoxProfiles(DiscoveryContext &context);

} // namespace quillet::urlcache::firefox
