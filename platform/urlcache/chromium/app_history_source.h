#pragma once
// The history that an application embedding the engine keeps in a database of
// its own (the engine's History database stays empty there): qutebrowser's
// history.sqlite and Falkon's browsedata.db. One entry per address, "Visited:
// <url>", dated by its last visit. Listing reads a private snapshot; deleting
// removes every visit of the address while the application is closed.

#include "chromium_database.h"
#include "chromium_profiles.h"

#include <string>

namespace quillet::urlcache::chromium {

class AppHistorySource final : public ChromiumDatabaseSource {
public:
    AppHistorySource(const HomeContext &home, std::string databasePath, AppHistoryFormat format, ChromiumStoreLock lock,
        std::string description);

    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    // An address that is not there is NotFound even while the application
    // runs; one that is there is refused then.
    DeleteOutcome deleteEntries(std::string_view url) override;

protected:
    // The application writes each visit as it happens.
    bool copyTellsWhileItRuns() const override { return true; }

private:
    AppHistoryFormat m_format;
};

} // namespace quillet::urlcache::chromium
