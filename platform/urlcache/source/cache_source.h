#pragma once
// A source is one browser store of one profile (a cache folder, a cookie
// database, a history database). The store lists and deletes through this
// narrow interface and knows nothing of the formats behind it.

#include "cache_entry.h"
#include "entry_address.h"
#include "source_origin.h"
#include <urlcache/content/stored_response.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet::urlcache {

// Walks a snapshot of one source's entries. The set of entries is fixed when
// the cursor is opened; an entry that cannot be read is skipped, never ends the walk.
class EntryCursor {
public:
    virtual ~EntryCursor() = default;
    // Fills `entry` with the next entry and returns true, or returns false at the end.
    virtual bool next(CacheEntry &entry) = 0;
};

enum class DeleteOutcome {
    NotFound, // the source holds no entry with that address
    Deleted, // every entry with that address is gone
    InUse, // the owning browser runs; nothing was changed (a browser's database
           // is not looked inside then, so the entry may not be there at all)
    Failed, // the source could not be changed; nothing was changed
    PartlyDeleted, // some of the entries or files went, others stayed
};

// What several answers to one deletion come to: a change made anywhere and
// one refused or failed elsewhere is a partial deletion; otherwise a refusal
// outweighs a failure, which outweighs success, which outweighs not found.
DeleteOutcome combineOutcomes(DeleteOutcome a, DeleteOutcome b);

// One listed row to delete: its address, its local file and its key, as
// the walk gave them (UTF-8).
struct ListedTarget {
    std::string_view url;
    std::string_view localFileName;
    std::string_view key;
};

// The answers of a batch deletion, one per row; a row the batch did not reach
// (it was stopped before) has none.
using BatchAnswers = std::span<std::optional<DeleteOutcome>>;

// How many entry files a folder source deletes between two questions to its
// caller, with its folder opened once and its application's lock looked at once.
inline constexpr std::size_t kFileBatchRows = 500;

// What a batch deletion tells its caller between two transactions, and how
// the caller stops it.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // Asked before each transaction (a database's rows in one, a file entry
    // alone) and once after the last, with the rows answered since the call
    // before; false: stop here, what was committed stays and the rest is left
    // as it is.
    virtual bool proceed(std::size_t answeredSinceLast) = 0;
};

// Runs `group(first, end)` for the rows [first, end) of [0, count), in
// groups of kFileBatchRows rows, asking `progress` before each with the rows
// of the group before, and once after the last; stops where it says so.
void runInFileGroups(
    std::size_t count, BatchProgress &progress, const std::function<void(std::size_t first, std::size_t end)> &group);

class CacheSource {
public:
    virtual ~CacheSource() = default;
    // A short description for messages, e.g. "chromium Default cookies".
    virtual std::string description() const = 0;
    // Where the entries come from, as discovery found the store; unknown
    // (no application) for sources made by hand.
    const SourceOrigin &origin() const { return m_origin; }
    void setOrigin(SourceOrigin origin) { m_origin = std::move(origin); }
    // What makes a source the same one when the store is discovered again (its
    // folder), so that what it learnt from a walk serves later calls; empty
    // for a source that keeps nothing between calls.
    virtual std::string identity() const { return {}; }
    virtual std::unique_ptr<EntryCursor> openCursor() = 0;
    // Whether entries of that kind can be in this source; a deletion asks
    // only the sources that can hold its address.
    virtual bool holdsAddressKind(AddressKind) const { return true; }
    // Deletes every entry whose address is exactly `url` (UTF-8).
    virtual DeleteOutcome deleteEntries(std::string_view url) = 0;
    // Closes what a series of deletions keeps open (a database connection);
    // the next deletion opens it again. Asked before the store is looked
    // through afresh, which opens files that a connection may hold.
    virtual void endDeletionSeries() { }

    // Whether this source lists entries with `localFileName` as their local
    // file (UTF-8): a listed row names its store by that file. A source that
    // cannot tell holds none, so an exact deletion never reaches it.
    virtual bool holdsLocalFile(std::string_view /*localFileName*/) const { return false; }
    // Deletes the one entry a listed row stands for: the entry at `url` that
    // this source lists under `localFileName` with the key `key`
    // (entry_key.h). NotFound when this source lists nothing under that file;
    // the same address in other sources, under another file or with another
    // key, stays. An empty key names every entry of the address under that
    // file, which is one entry wherever the source lists keys for its entries.
    virtual DeleteOutcome deleteListedEntry(std::string_view url, std::string_view localFileName, std::string_view key)
    {
        (void)key;
        return holdsLocalFile(localFileName) ? deleteEntries(url) : DeleteOutcome::NotFound;
    }
    // Deletes the entries of many listed rows of this source, as
    // deleteListedEntry() deletes one, answering each row in `answers` (same
    // index as `targets`). A source may carry many rows in one transaction;
    // this one deletes them one by one, asking `progress` before each.
    virtual void deleteListedEntries(
        std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress);
    // The name the user gave the container `id` (Firefox's userContextId) of
    // this source's profile, as its last walk found it; none where it has no
    // such name.
    virtual std::optional<std::string> containerName(std::uint32_t id) const
    {
        (void)id;
        return std::nullopt;
    }
    // Opens the stored response (head and body) of the entry this source
    // listed with file `localFileName` and address `url` (UTF-8), only
    // reading, under the link rule of its home. NotHere when the file is not
    // one of this source's entries; a source that keeps no responses has none.
    virtual StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url)
    {
        (void)localFileName;
        (void)url;
        return StoredResponseError::NotHere;
    }

private:
    SourceOrigin m_origin;
};

// The plain file name of `localFileName` when it lies directly in `folder`; empty otherwise.
std::string_view entryNameIn(const std::string &localFileName, const std::string &folder);

// `source`, given the origin `origin` with its store kind `store` ("cache",
// "cookies", "history"): discovery names each source it makes this way.
std::shared_ptr<CacheSource> withOrigin(std::shared_ptr<CacheSource> source, SourceOrigin origin, std::string store);

// The sources of one store.
using SourceList = std::vector<std::shared_ptr<CacheSource>>;

} // namespace quillet::urlcache
