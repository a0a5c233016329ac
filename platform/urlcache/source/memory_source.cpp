/*
 * Serves cache entries from a vector in memory. A change to the entries builds a new vector under
 * the lock and swaps the shared pointer, so a cursor opened earlier reads on through the old
 * vector without locking. Both kinds of deletion run through one matching routine and differ only
 * in the test they hand it.
 */
#include "memory_source.h"

#include <algorithm>

namespace quillet::urlcache {

namespace {

class MemoryCursor final : public EntryCursor {
public:
    explicit MemoryCursor(std::shared_ptr<const std::vector<CacheEntry>> entries)
        : m_entries(std::move(entries))
    {
    }
    bool next(CacheEntry &entry) override
    {
        if (m_next >= m_entries->size())
            return false;
        entry = (*m_entries)[m_next++];
        return true;
    }

private:
    std::shared_ptr<const std::vector<CacheEntry>> m_entries;
    std::size_t m_next = 0;
};

} // namespace

MemorySource::MemorySource(std::vector<CacheEntry> entries, std::string description)
    : m_entries(std::make_shared<const std::vector<CacheEntry>>(std::move(entries)))
    , m_description(std::move(description))
{
}

std::unique_ptr<EntryCursor> MemorySource::openCursor()
{
    std::lock_guard guard(m_lock);
    // The lock is needed only while the pointer is copied; the cursor then shares ownership of
    // that vector.
    return std::make_unique<MemoryCursor>(m_entries);
}

DeleteOutcome MemorySource::deleteEntries(std::string_view url)
{
    return deleteMatching([url](const CacheEntry &e) { return e.url == url; });
}

bool MemorySource::holdsLocalFile(std::string_view localFileName) const
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_entries->begin(), m_entries->end(),
        [localFileName](const CacheEntry &e) { return e.localFileName == localFileName; });
}

DeleteOutcome MemorySource::deleteListedEntry(
    std::string_view url, std::string_view localFileName, std::string_view key)
{
    return deleteMatching([url, localFileName, key](const CacheEntry &e) {
        // An empty key matches any key: of two entries alike but for keys "a" and "b", it removes
        // both, while "a" removes just the first.
        return e.url == url && e.localFileName == localFileName && (key.empty() || e.key == key);
    });
}

DeleteOutcome MemorySource::deleteMatching(const std::function<bool(const CacheEntry &)> &matches)
{
    std::lock_guard guard(m_lock);
    // Tested before the in-use flag, so a deletion that matches nothing reports NotFound even
    // while in use.
    if (std::none_of(m_entries->begin(), m_entries->end(), matches))
        return DeleteOutcome::NotFound;
    if (m_inUse)
        return DeleteOutcome::InUse;
    auto kept = std::make_shared<std::vector<CacheEntry>>();
    kept->reserve(m_entries->size());
    std::copy_if(m_entries->begin(), m_entries->end(), std::back_inserter(*kept),
        [&](const CacheEntry &e) { return !matches(e); });
    m_entries = std::move(kept);
    return DeleteOutcome::Deleted;
}

void MemorySource::add(CacheEntry entry)
{
    std::lock_guard guard(m_lock);
    // Copies the whole vector for one entry, so a large set is cheaper to pass to the constructor.
    auto grown = std::make_shared<std::vector<CacheEntry>>(*m_entries);
    grown->push_back(std::move(entry));
    m_entries = std::move(grown);
}

std::vector<CacheEntry> MemorySource::entries() const
{
    std::lock_guard guard(m_lock);
    return *m_entries;
}

void MemorySource::setInUse(bool inUse)
{
    std::lock_guard guard(m_lock);
    m_inUse = inUse;
}

} // namespace quillet::urlcache
