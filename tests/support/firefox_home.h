#pragma once
// A temporary home folder holding one Firefox profile laid out as Firefox ESR
// lays out a new one: profiles.ini and the profile under ~/.config/mozilla/firefox,
// the disk cache under ~/.cache/mozilla/firefox.

#include "cache2_writer.h"
#include "profile_writer.h"
#include "temp_tree.h"

#include <string>

namespace quillet::test_support {

class FirefoxHome {
public:
    static constexpr const char *kProfile = "t3st0001.default-esr";

    FirefoxHome()
    {
        quillet::firefoxwriter::writeProfilesIni(
            m_tree.path(".config/mozilla/firefox"), { { "default-esr", kProfile, true } });
        m_tree.makeFolder(profileRelative());
        m_tree.makeFolder(cacheRelative() + "/entries");
        m_tree.write(profileRelative() + "/.parentlock", "");
    }

    const TempTree &tree() const { return m_tree; }
    std::string home() const { return m_tree.root(); }
    std::string profileRelative() const { return std::string(".config/mozilla/firefox/") + kProfile; }
    std::string cacheRelative() const { return std::string(".cache/mozilla/firefox/") + kProfile + "/cache2"; }
    std::string profileDir() const { return m_tree.path(profileRelative()); }
    std::string cacheDir() const { return m_tree.path(cacheRelative()); }

    // Writes the entry under its own name and returns its full path.
    std::string addCacheEntry(const quillet::firefoxwriter::Cache2EntryContent &content) const
    {
        return addCacheFile(
            quillet::firefoxwriter::cache2FileName(content.key), quillet::firefoxwriter::cache2FileBytes(content));
    }
    std::string addCacheFile(const std::string &name, const std::string &bytes) const
    {
        const std::string relative = cacheRelative() + "/entries/" + name;
        m_tree.write(relative, bytes);
        return m_tree.path(relative);
    }

private:
    TempTree m_tree;
};

} // namespace quillet::test_support
