#include "application_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quillet::urlcache {

namespace {

using Name = std::pair<std::string_view, std::string_view>;

// Folder (as the application spells it) and the application's name. The
// folders of the same browser's channels differ only in their ends.
constexpr std::array kNames {
    // Chromium-family browsers: their user-data folders.
    Name { "BraveSoftware/Brave-Browser", "Brave" },
    Name { "BraveSoftware/Brave-Browser-Beta", "Brave Beta" },
    Name { "BraveSoftware/Brave-Browser-Nightly", "Brave Nightly" },
    Name { "chromium", "Chromium" },
    Name { "google-chrome", "Google Chrome" },
    Name { "google-chrome-beta", "Google Chrome Beta" },
    Name { "google-chrome-unstable", "Google Chrome Dev" },
    Name { "microsoft-edge", "Microsoft Edge" },
    Name { "microsoft-edge-beta", "Microsoft Edge Beta" },
    Name { "microsoft-edge-dev", "Microsoft Edge Dev" },
    Name { "naver-whale", "Naver Whale" },
    Name { "opera", "Opera" },
    Name { "opera-beta", "Opera Beta" },
    Name { "opera-developer", "Opera Developer" },
    Name { "thorium", "Thorium" },
    Name { "vivaldi", "Vivaldi" },
    Name { "vivaldi-snapshot", "Vivaldi Snapshot" },
    Name { "yandex-browser", "Yandex Browser" },
    Name { "yandex-browser-beta", "Yandex Browser Beta" },
    // Applications that embed Chromium (Electron, QtWebEngine).
    Name { "Code", "Visual Studio Code" },
    Name { "Code - Insiders", "Visual Studio Code Insiders" },
    Name { "Code - OSS", "Code - OSS" },
    Name { "VSCodium", "VSCodium" },
    Name { "discord", "Discord" },
    Name { "Element", "Element" },
    Name { "falkon", "Falkon" },
    Name { "obsidian", "Obsidian" },
    Name { "qutebrowser", "qutebrowser" },
    Name { "Signal", "Signal" },
    Name { "Slack", "Slack" },
    Name { "teams-for-linux", "Teams for Linux" },
    // Firefox and the applications on its engine: their profile roots.
    Name { "firefox", "Firefox" },
    Name { "firefoxpwa", "Firefox Web App" },
    Name { "floorp", "Floorp" },
    Name { "librewolf", "LibreWolf" },
    Name { "pale moon", "Pale Moon" },
    Name { "seamonkey", "SeaMonkey" },
    Name { "thunderbird", "Thunderbird" },
    Name { "waterfox", "Waterfox" },
    Name { "zen", "Zen Browser" },
    // WebKitGTK applications: their folders under the XDG cache and data folders.
    Name { "epiphany", "GNOME Web" },
    Name { "evolution", "Evolution" },
    Name { "geary", "Geary" },
    Name { "liferea", "Liferea" },
    Name { "luakit", "luakit" },
    Name { "surf", "surf" },
};

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view known(std::string_view folder)
{
    for (const auto &[knownFolder, name] : kNames) {
        if (sameIgnoringCase(knownFolder, folder))
            return name;
    }
    return {};
}

} // namespace

std::string applicationName(std::string_view folder)
{
    if (const std::string_view name = known(folder); !name.empty())
        return std::string(name);
    std::string_view last = folder.substr(folder.rfind('/') + 1);
    if (last.starts_with('.'))
        last.remove_prefix(1);
    // Each web application of GNOME Web has a folder of its own.
    for (const std::string_view webApp : { "org.gnome.Epiphany.WebApp_", "epiphany-" }) {
        if (last.starts_with(webApp) && last.size() > webApp.size())
            return "GNOME Web app " + std::string(last.substr(webApp.size()));
    }
    if (const std::string_view name = known(last); !name.empty())
        return std::string(name);
    return last.empty() ? std::string(folder) : std::string(last);
}

} // namespace quillet::urlcache
