#pragma once
// What every cookie database source shares, whatever its engine: one entry
// per cookie row, addressed "Cookie:<name>@<host><path>" and keyed by the
// columns of its table's unique index (entry_key.h), listed from a private
// snapshot and deleted through DatabaseSource::deleteHeldAddress(), by
// address or one listed row by its key. The engine keeps only its SQL and
// the mapping of its columns (a CookieLayout), and how it tells that its
// application runs: `EngineSource`, the DatabaseSource of its stores.

#include "cookie_rows.h"
#include "database_source.h"
#include "entry_address.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet::urlcache {

// An engine's cookie table and how its rows are read.
struct CookieLayout {
    const char *table;
    const char *hostColumn; // where the cookie's host is; "name" and "path" are called so by every engine
    // The listing query for `db`: the name, host and path first, then the
    // engine's own columns, then `keySelection` (keyColumnsSelection()), from
    // `table`; empty when the schema lacks what the listing needs.
    std::string (*listingSql)(const SqliteDatabase &db, const std::string &keySelection);
    // Fills the size and times of `entry` from the engine's own columns of a
    // listed row, from result column 3 on.
    void (*readColumns)(const SqliteStatement &row, CacheEntry &entry);
};

// Walks a private snapshot of the cookie database at `databasePath`: one
// entry per row with a name, host and path.
std::unique_ptr<EntryCursor> openCookieCursor(
    const HomeContext &home, const std::string &databasePath, const CookieLayout &layout);

template <typename EngineSource> class CookieDatabaseSource : public EngineSource {
public:
    std::unique_ptr<EntryCursor> openCursor() override
    {
        this->endDeletionSeries();
        return openCookieCursor(this->home(), this->databasePath(), m_layout);
    }
    bool holdsAddressKind(AddressKind kind) const final { return kind == AddressKind::Cookie; }
    // Deletes the cookie rows with that address; refused while the
    // application runs, unless the database holds none.
    DeleteOutcome deleteEntries(std::string_view url) final { return deleteCookies(url, {}); }
    // Deletes the one cookie row of that address with that key (its
    // partition, container or source, as listed).
    DeleteOutcome deleteListedEntry(std::string_view url, std::string_view localFileName, std::string_view key) final
    {
        return this->holdsLocalFile(localFileName) ? deleteCookies(url, key) : DeleteOutcome::NotFound;
    }

protected:
    // `layout` lives as long as the program (an engine's constant); the
    // rest is what `EngineSource` is made of.
    template <typename... EngineArguments>
    explicit CookieDatabaseSource(const CookieLayout &layout, EngineArguments &&...engine)
        : EngineSource(std::forward<EngineArguments>(engine)...)
        , m_layout(layout)
    {
    }

private:
    DeleteOutcome deleteCookies(std::string_view address, std::string_view key)
    {
        const std::vector<CookieAddress> readings = parseCookieAddress(address);
        if (readings.empty())
            return DeleteOutcome::NotFound;
        const CookieLayout &layout = m_layout;
        return this->deleteHeldAddress({ layout.table,
                                           [&](const SqliteDatabase &database) {
                                               return holdsCookieRows(
                                                   database, layout.table, layout.hostColumn, readings, key);
                                           } },
            [&](const KeptDatabase::Use &database) {
                return deleteCookieRows(*database, layout.table, layout.hostColumn, readings, key);
            });
    }

    const CookieLayout &m_layout;
};

} // namespace quillet::urlcache
