#pragma once
// A source that holds its entries in memory: fixtures, benchmarks and hosts
// that bring their own entries.

#include "cache_source.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quillet::urlcache {

class MemorySource final : public CacheSource {
public:
    explicit MemorySource(std::vector<CacheEntry> entries = {}, std::string description = "memory");

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    DeleteOutcome deleteEntries(std::string_view url) override;
    // Every local file of its entries is its own; an exact deletion matches
    // both texts, and the key when one is given.
    bool holdsLocalFile(std::string_view localFileName) const override;
    DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override;

    void add(CacheEntry entry);
    std::vector<CacheEntry> entries() const;
    // While in use, deletions leave everything as it was and report InUse.
    void setInUse(bool inUse);

private:
    DeleteOutcome deleteMatching(const std::function<bool(const CacheEntry &)> &matches);

    using Snapshot = std::shared_ptr<const std::vector<CacheEntry>>;
    mutable std::mutex m_lock;
    Snapshot m_entries; // replaced, never changed, so open cursors keep their snapshot
    std::string m_description;
    bool m_inUse = false;
};

} // namespace quillet::urlcache
