#pragma once
// A home holding one Chromium and one Firefox profile in real formats, with
// two entries in each of the six stores, beside two folders outside it: the
// user's other disk (links there are the user's own) and someone else's
// files (owned by `nobody`). Cases then make the home hostile one way each.

#include <chromium_fixture.h>
#include <files.h>
#include <temp_home.h>

#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

namespace quillet::test_support {

inline const std::string kSite = "http://127.0.0.1:8080";

// What the intact home lists, store by store.
struct HostileAddresses {
    static const std::vector<std::string> chromiumCache;
    static const std::vector<std::string> chromiumCookies;
    static const std::vector<std::string> chromiumHistory;
    static const std::vector<std::string> firefoxCache;
    static const std::vector<std::string> firefoxCookies;
    static const std::vector<std::string> firefoxHistory;
    static std::set<std::string> all();
};

class HostileHome {
public:
    HostileHome();

    const std::string &home() const { return m_home.path(); }
    const std::string &disk() const { return m_disk; } // the user's other disk
    const std::string &foreign() const { return m_foreign; } // someone else's files

    const ChromiumProfileFixture &chromium() const { return m_chromium; }
    std::string chromiumCacheFile(const std::string &path, char suffix) const;
    std::string firefoxRoot() const { return home() + "/.config/mozilla/firefox"; }
    std::string firefoxProfile() const { return firefoxRoot() + "/t3st0001.default-esr"; }
    std::string firefoxCache() const { return home() + "/.cache/mozilla/firefox/t3st0001.default-esr/cache2"; }
    std::string firefoxCacheFile(const std::string &path) const;

    // Moves `path` into `folder` (the disk or the foreign folder) and leaves a
    // link to it behind; in the foreign folder it is then owned by nobody.
    void moveBehindLink(const std::string &path, const std::string &folder) const;
    // Registers the Firefox profile by absolute path after moving it into `folder`.
    void moveFirefoxProfileTo(const std::string &folder) const;

private:
    TempHome m_home;
    QTemporaryDir m_outside;
    std::string m_disk;
    std::string m_foreign;
    ChromiumProfileFixture m_chromium;
};

} // namespace quillet::test_support
