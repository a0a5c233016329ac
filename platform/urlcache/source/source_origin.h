#pragma once
// Where a source's entries come from, in parts a program can use without
// parsing a text: the engine, how the application is installed, the
// application as its users know it, the profile and the kind of store.

#include <string>
#include <string_view>

namespace quillet::urlcache {

enum class Installation {
    Native, // installed by the system or by hand; uses the home's own folders
    Snap,
    Flatpak,
};

// "native", "snap" or "flatpak".
std::string_view installationName(Installation installation);

struct SourceOrigin {
    std::string engine; // "chromium", "firefox" or "webkit"; empty when not known
    Installation installation = Installation::Native;
    std::string package; // the snap's name or the flatpak's ID; empty for a native install
    std::string application; // as its users know it: "Brave", "Thunderbird", "GNOME Web"
    std::string profile; // "Default", "Profile 1"; empty when the store has no profiles
    std::string store; // "cache", "cookies" or "history"

    bool isKnown() const { return !application.empty(); }
    // The application with how it is installed: "Brave (Flatpak)".
    std::string applicationText() const;
    // One line for people: "Brave (Flatpak) · Default · cookies".
    std::string summary() const;
};

} // namespace quillet::urlcache
