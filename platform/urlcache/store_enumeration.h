#pragma once
// One walk over a store: every source's cursor opened at the start, entries
// taken one at a time, source after source.

#include "url_cache_store.h"

#include <optional>

namespace quillet::urlcache {

class StoreEnumeration {
public:
    explicit StoreEnumeration(const SourceList &sources);

    // The entry the walk stands on, read on demand; null at the end.
    const CacheEntry *current();
    // Moves past the current entry.
    void advance();

private:
    std::vector<std::unique_ptr<EntryCursor>> m_cursors;
    std::size_t m_cursorIndex = 0;
    CacheEntry m_entry;
    bool m_hasEntry = false;
};

} // namespace quillet::urlcache
