#pragma once
// The history that an application embedding the engine keeps in a database of
// its own (the engine's History database stays empty there): qutebrowser's
// history.sqlite and Falkon's browsedata.db. One entry per address, "Visited:
// <url>", dated by its last visit. Listing reads a private snapshot; deleting
// removes every visit of the address while the application is closed.

#include "../kit/home_context.h"
#include "../source/cache_source.h"
#include "chromium_profiles.h"
#include "singleton_lock.h"

#include <string>

namespace quillet::urlcache::chromium {

class AppHistorySource final : public CacheSource {
public:
    AppHistorySource(const HomeContext &home, std::string databasePath, AppHistoryFormat format, ChromiumStoreLock lock,
        std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    HomeContext m_home;
    std::string m_databasePath;
    AppHistoryFormat m_format;
    ChromiumStoreLock m_lock;
    std::string m_description;
};

} // namespace quillet::urlcache::chromium
