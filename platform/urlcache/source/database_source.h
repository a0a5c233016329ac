#pragma once
// What every source backed by one SQLite file of an application shares (a
// cookie or history database): its path, its description, and the one way
// an address of it is deleted: on a kept connection once the application is
// known to be closed, with a private snapshot telling an address that is not
// there from one that is when it runs.

#include "cache_source.h"
#include <urlcache/sqlite/kept_database.h>
#include <urlcache/sqlite/sqlite_snapshot.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quillet::urlcache {

class DatabaseSource : public CacheSource {
public:
    std::string description() const final { return m_description; }
    // The kept connection closes: before a walk copies the database, and
    // before anything else of ours opens it.
    void endDeletionSeries() final { m_database.close(); }
    // Every entry of the database lists the database as its local file.
    bool holdsLocalFile(std::string_view localFileName) const final { return localFileName == m_databasePath; }
    // Deletes the rows in transactions of at most kBatchRows rows or about
    // kBatchTime each, asking whether the application runs before each: a
    // commit writes and syncs the journal and every page it changed, so one
    // commit per row costs a large deletion many times the database's size.
    // Each row is deleted as deleteListedEntry() deletes it, in a savepoint
    // of its own, and gets its own answer; a transaction that cannot be
    // committed leaves its rows as they were, answered Failed.
    void deleteListedEntries(
        std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress) final;

    static constexpr std::size_t kBatchRows = 4000;
    static constexpr std::chrono::milliseconds kBatchTime { 1000 };

protected:
    DatabaseSource(const HomeContext &home, std::string databasePath, std::string description);

    const std::string &databasePath() const { return m_databasePath; }
    // The home the database belongs to: its owner and its link rule.
    const HomeContext &home() const { return m_home; }
    // Whether the application that owns the database runs, as its own lock
    // or its processes tell.
    virtual bool applicationRuns() const = 0;
    // Whether, while the application runs, a copy of its database tells an
    // address it does not hold. An application that keeps rows in memory and
    // writes them out later (a browser's cookies and history) may hold one
    // its file does not show yet: then every address counts as held while it
    // runs, and nothing is opened, not even to look.
    virtual bool copyTellsWhileItRuns() const { return true; }
    // How a source looks an address up in a copy of its database: `holds`
    // reads `table` only.
    struct AddressLookup {
        std::string_view table;
        std::function<bool(const SqliteDatabase &)> holds;
    };
    // One change in a transaction of its own on the kept connection (its
    // generation() tells which opening of the file it is, for what a source
    // learns from it): Deleted, NotFound when it matched nothing, or Failed;
    // unless Deleted, it is rolled back.
    using Change = std::function<DeleteOutcome(const KeptDatabase::Use &)>;
    // The one way a database source deletes an address. While the application
    // is closed, `change` runs on the kept connection, opened for a change
    // with the journal and link checks of KeptDatabase, and its answer
    // stands. Only when the application runs, or the file does not open, or
    // the change fails, is the database copied to a private snapshot to tell
    // an address that is not there (NotFound; a missing table or a damaged
    // file holds none) from one that is (InUse or Failed), and while it runs
    // only where copyTellsWhileItRuns(): otherwise the answer is InUse while
    // it runs, and Failed for a file that is there but cannot be changed.
    DeleteOutcome deleteHeldAddress(const AddressLookup &lookup, const Change &change);

    // Readies the kept connection for a batch before its transaction begins
    // (what cannot be done inside one, such as attaching a database).
    virtual void prepareBatch(const KeptDatabase::Use &database) { (void)database; }

private:
    // Whether the application runs, as a deletion must know before it opens the database.
    bool runsNow() const;
    // Whether a private snapshot of the database holds the address; ends the
    // series of deletions first.
    bool snapshotHolds(const AddressLookup &lookup);

    // While a batch runs: whether its transaction is open on the kept
    // connection (a look-up then reads the connection, since copying the file
    // would close it), and the snapshots taken so far, by table, so that the
    // rows of a running application's database cost one copy, not one each.
    bool m_inBatchTransaction = false;
    bool m_inBatch = false;
    std::map<std::string, std::shared_ptr<SqliteSnapshot>, std::less<>> m_batchSnapshots;
    HomeContext m_home;
    std::string m_databasePath;
    std::string m_description;
    KeptDatabase m_database { m_home, m_databasePath };
};

} // namespace quillet::urlcache
