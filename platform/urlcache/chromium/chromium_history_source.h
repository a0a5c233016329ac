#pragma once
// The history database of one Chromium profile (`History`, SQLite). Each URL
// row is one entry with the address "Visited: <url>". Deleting a URL removes
// its visits and every row the browser keeps that points at them, so the
// database stays as the browser's own expiry would leave it.

#include "chromium_database.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

class ChromiumHistorySource final : public ChromiumDatabaseSource {
public:
    ChromiumHistorySource(
        const HomeContext &home, std::string databasePath, ChromiumStoreLock lock, std::string description);

    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    // Refused while the application runs, unless the database does not hold
    // the address.
    DeleteOutcome deleteEntries(std::string_view url) override;
    std::string identity() const override { return databasePath(); }

protected:
    // Creates the scratch tables outside the batch's transaction, so that a
    // transaction rolled back cannot take them with it.
    void prepareBatch(const KeptDatabase::Use &database) override;

private:
    // Readies a connection opened afresh for deletions; false when it cannot be.
    bool prepareOnce(const KeptDatabase::Use &database);

    // The visits that other visits name as their opener. The column has no
    // index, so they are learnt with one read of the visits table and kept
    // while nobody but these deletions changes the database; a deletion then
    // patches openers only when one of its visits is among them.
    struct Openers {
        std::string fileState; // the database files as the last deletion left them
        std::vector<std::int64_t> ids; // sorted
    };
    std::mutex m_openersLock;
    std::optional<Openers> m_openers;
    std::uint64_t m_generation = 0; // the kept connection last prepared for deletions
};

} // namespace quillet::urlcache::chromium
