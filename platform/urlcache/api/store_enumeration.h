#pragma once
// One walk over a store: every source's cursor opened at the start, entries
// taken one at a time, source after source.

#include "entry_record.h"
#include <urlcache/store/url_cache_store.h>

#include <optional>

namespace quillet::urlcache {

class StoreEnumeration {
public:
    explicit StoreEnumeration(const SourceList &sources);

    // The record of the entry the walk stands on, read and laid out once on
    // demand, so a probe and the fetch after it share it; null at the end.
    const EntryRecord *current();
    // Moves past the current entry.
    void advance();
    // The key (entry_key.h) of the entry advance() moved past last; empty
    // before the first and for entries without one.
    const std::string &deliveredKey() const { return m_deliveredKey; }

private:
    std::vector<std::unique_ptr<EntryCursor>> m_cursors;
    std::size_t m_cursorIndex = 0;
    std::optional<EntryRecord> m_record;
    CacheEntry m_spare; // the last record's entry, its text buffers kept for the next one
    std::string m_deliveredKey;
};

} // namespace quillet::urlcache
