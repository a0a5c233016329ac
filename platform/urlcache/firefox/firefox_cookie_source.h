#pragma once
// The cookies of one Firefox profile (cookies.sqlite): one entry per cookie,
// addressed "Cookie:<name>@<host><path>" and keyed by its origin attributes
// (container, partition and the rest).

#include "profile_database.h"
#include <urlcache/source/cookie_database_source.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace quillet::urlcache::firefox {

class FirefoxCookieSource final : public CookieDatabaseSource<ProfileDatabaseSource> {
public:
    FirefoxCookieSource(const HomeContext &home, const std::string &profileDir, std::string description);

    // Reads a private snapshot (Firefox keeps the file locked and recent
    // writes in its WAL while it runs), and the names of the containers.
    std::unique_ptr<EntryCursor> openCursor() override;
    // From the profile's containers.json, read again at every walk (and at
    // the first question, for a source that has not walked yet).
    std::optional<std::string> containerName(std::uint32_t id) const override;

private:
    void readContainerNames() const;

    mutable std::mutex m_lock;
    mutable std::map<std::uint32_t, std::string> m_containerNames;
    mutable bool m_containerNamesRead = false;
};

} // namespace quillet::urlcache::firefox
