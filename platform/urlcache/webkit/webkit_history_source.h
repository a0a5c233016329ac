#pragma once
// The browsing history of a WebKitGTK browser: one entry per visited address,
// "Visited: <url>".
//
// Epiphany (`ephy-history.db`): hosts, urls and visits; times in microseconds
// since 1970, or in seconds in profiles from before Epiphany 3.26, told apart
// by their size. luakit (`history.db`): one table `history(uri, last_visit)`
// with times in seconds since 1970.

#include "application_database.h"
#include "epiphany_history_index.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

enum class HistoryFormat { Epiphany, Luakit };

class WebKitHistorySource final : public ApplicationDatabaseSource {
public:
    WebKitHistorySource(const HomeContext &home, std::string databasePath, HistoryFormat format,
        std::vector<std::string> applicationFolders, std::string description);

    // Reads a private snapshot of the database.
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Visited; }
    // Removes the address with its visits. In Epiphany's database its host
    // loses those visits from its count, and goes when no address of it is
    // left, as Epiphany itself does. Refused while the application runs.
    DeleteOutcome deleteEntries(std::string_view url) override;

private:
    // Epiphany's removal through the index of the kept connection.
    DeleteOutcome removeIndexedPage(const KeptDatabase::Use &kept, std::string_view page);

    HistoryFormat m_format;
    std::mutex m_lock; // one deletion at a time works with the index
    std::optional<EpiphanyHistoryIndex> m_index;
    std::uint64_t m_indexGeneration = 0; // the connection it was read through; 0: none
};

// Epiphany's visit times: microseconds since 1970, but seconds in databases
// written before 3.26. Seconds stay below 10^11 until the year 5138, and
// microseconds pass 10^11 in the second day of 1970, so the size tells.
std::uint64_t fileTimeFromEpiphanyTime(std::int64_t value);

} // namespace quillet::urlcache::webkit
