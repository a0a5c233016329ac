#pragma once
// The cookies of one Firefox profile (cookies.sqlite): one entry per cookie,
// addressed "Cookie:<name>@<host><path>".

#include "profile_database.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace quillet::urlcache::firefox {

class FirefoxCookieSource final : public ProfileDatabaseSource {
public:
    FirefoxCookieSource(const HomeContext &home, const std::string &profileDir, std::string description);

    // Reads a private snapshot: Firefox keeps the file locked and recent
    // writes in its WAL while it runs.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    // Deletes the cookie rows with that address; refused while Firefox runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
    // Deletes the one cookie row of that address with that key: its origin
    // attributes (container, partition and the rest), as listed.
    DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override;
    // From the profile's containers.json, read again at every walk (and at
    // the first question, for a source that has not walked yet).
    std::optional<std::string> containerName(std::uint32_t id) const override;

private:
    DeleteOutcome deleteCookies(std::string_view address, std::string_view key);

    void readContainerNames() const;

    mutable std::mutex m_lock;
    mutable std::map<std::uint32_t, std::string> m_containerNames;
    mutable bool m_containerNamesRead = false;
};

} // namespace quillet::urlcache::firefox
