#include "database_source.h"

#include <urlcache/sqlite/store_database.h>

#include <algorithm>
#include <utility>

namespace quillet::urlcache {

DatabaseSource::DatabaseSource(const HomeContext &home, std::string databasePath, std::string description)
    : m_home(home)
    , m_databasePath(std::move(databasePath))
    , m_description(std::move(description))
{
}

bool DatabaseSource::runsNow() const
{
    // A batch asks once, before its transaction: while the transaction holds
    // the database's write lock, the application cannot write it anyway.
    return !m_inBatchTransaction && applicationRuns();
}

DeleteOutcome DatabaseSource::deleteHeldAddress(const AddressLookup &lookup, const Change &change)
{
    const bool copyTells = copyTellsWhileItRuns();
    if (runsNow())
        return !copyTells || snapshotHolds(lookup) ? DeleteOutcome::InUse : DeleteOutcome::NotFound;
    DeleteOutcome outcome = DeleteOutcome::Failed;
    bool opened = false;
    {
        const KeptDatabase::Use database = m_database.use();
        if (database) {
            opened = true;
            outcome = change(database);
        }
    }
    if (outcome != DeleteOutcome::Failed)
        return outcome;
    if (!copyTells) // a file that is there and did not change failed
        return opened || isReachableRegularFile(m_home, m_databasePath) ? DeleteOutcome::Failed
                                                                        : DeleteOutcome::NotFound;
    return snapshotHolds(lookup) ? DeleteOutcome::Failed : DeleteOutcome::NotFound;
}

void DatabaseSource::deleteListedEntries(
    std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress)
{
    using Clock = std::chrono::steady_clock;
    const std::size_t count = std::min(targets.size(), answers.size());
    m_inBatch = true;
    std::size_t answered = 0;
    std::size_t next = 0;
    while (next < count) {
        if (!progress.proceed(std::exchange(answered, 0)))
            break;
        bool transaction = false;
        if (!applicationRuns()) {
            KeptDatabase::Use database = m_database.use();
            if (database) {
                prepareBatch(database);
                transaction = database.beginBatch();
            }
        }
        // Without a transaction (the application runs, or the file does not
        // open) each row is answered as it would be alone.
        m_inBatchTransaction = transaction;
        const std::size_t first = next;
        const Clock::time_point until = Clock::now() + kBatchTime;
        do {
            answers[next] = deleteListedEntry(targets[next].url, targets[next].localFileName, targets[next].key);
            ++next;
        } while (next < count && next - first < kBatchRows && Clock::now() < until);
        m_inBatchTransaction = false;
        if (transaction && !m_database.endBatch()) {
            // Nothing of the transaction stayed: what it deleted is there again.
            for (std::size_t i = first; i < next; ++i) {
                if (answers[i] == DeleteOutcome::Deleted || answers[i] == DeleteOutcome::PartlyDeleted)
                    answers[i] = DeleteOutcome::Failed;
            }
        }
        answered += next - first;
    }
    m_inBatch = false;
    m_batchSnapshots.clear();
    if (next == count)
        progress.proceed(answered);
}

bool DatabaseSource::snapshotHolds(const AddressLookup &lookup)
{
    if (m_inBatchTransaction) {
        const KeptDatabase::Use database = m_database.use();
        if (database)
            return lookup.holds(*database);
        // The batch lost its connection: a copy tells, as outside a batch.
    }
    if (m_inBatch) {
        auto found = m_batchSnapshots.find(lookup.table);
        if (found == m_batchSnapshots.end()) {
            endDeletionSeries();
            std::shared_ptr<SqliteSnapshot> snapshot
                = SqliteSnapshot::take(m_home, m_databasePath, lookup.table).valueOr(nullptr);
            found = m_batchSnapshots.emplace(std::string(lookup.table), std::move(snapshot)).first;
        }
        return found->second && lookup.holds(found->second->database());
    }
    // Copying opens and closes the database and its journal: a connection of
    // ours kept open meanwhile would lose its locks on them (they belong to
    // the process and the file, and go with any descriptor closed), and a
    // reader that then finds no lock rebuilds the WAL index under it.
    endDeletionSeries();
    const std::unique_ptr<SqliteSnapshot> snapshot
        = SqliteSnapshot::take(m_home, m_databasePath, lookup.table).valueOr(nullptr);
    return snapshot && lookup.holds(snapshot->database());
}

} // namespace quillet::urlcache
