#pragma once
// A source is one browser store of one profile (a cache folder, a cookie
// database, a history database). The store lists and deletes through this
// narrow interface and knows nothing of the formats behind it.

#include "cache_entry.h"

#include <memory>
#include <string>
#include <string_view>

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
    Deleted,  // every entry with that address is gone
    InUse,    // the owning browser runs; nothing was changed
    Failed,   // the source could not be changed; nothing was changed
};

class CacheSource {
public:
    virtual ~CacheSource() = default;
    // A short description for messages, e.g. "chromium Default cookies".
    virtual std::string description() const = 0;
    virtual std::unique_ptr<EntryCursor> openCursor() = 0;
    // Deletes every entry whose address is exactly `url` (UTF-8).
    virtual DeleteOutcome deleteEntries(std::string_view url) = 0;
};

} // namespace quillet::urlcache
