/*
 * Holds the process-wide current store behind a mutex, and finds the sources of a home for walks
 * and deletions. A walk runs discover() each time, while a deletion may get the list kept from the
 * last one. m_lock guards that list, its stamp and its time, but is not held while the folders are
 * searched.
 */
#include "url_cache_store.h"

#include "source_discovery.h"
#include <urlcache/discovery/home_stamp.h>
#include <urlcache/kit/home_context.h>

#include <algorithm>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace quillet::urlcache {

namespace {

struct CurrentStore {
    std::mutex lock;
    std::shared_ptr<UrlCacheStore> store;
};

CurrentStore &current()
{
    static CurrentStore instance;
    return instance;
}

} // namespace

HomeStore::HomeStore(HomeContext home)
    : m_home(std::move(home))
{
}

SourceList HomeStore::sources()
{
    return discover();
}

SourceList HomeStore::sourcesForDeletion()
{
    {
        std::lock_guard guard(m_lock);
        const auto now = std::chrono::steady_clock::now();
        // Each reuse moves m_lastUsed: after a discovery at 0 ms, deletions at 900 and 1700 ms
        // both reuse the list, but one at 2700 ms discovers again, as 1000 is not below the limit.
        if (!m_stamp.empty() && now - m_lastUsed < kSeriesMaxAge && homeStamp(m_stampFolders) == m_stamp) {
            m_lastUsed = now;
            return m_known;
        }
    }
    // The guard's block has ended by here; discover() locks the same non-recursive mutex and would
    // otherwise deadlock.
    return discover();
}

SourceList HomeStore::discover()
{
    // Discovery opens files of the stores (to tell a database by its
    // header); a connection of ours on one of them would lose its locks when
    // that descriptor closes.
    {
        std::lock_guard guard(m_lock);
        for (const auto &source : m_known)
            source->endDeletionSeries();
    }
    // Taken before looking: a change made during discovery moves the stamp.
    std::vector<std::string> stampedFolders = stampFolders(m_home);
    const std::optional<std::string> stamp = homeStamp(stampedFolders);
    const auto discoveredAt = std::chrono::steady_clock::now();
    SourceList found = discoverSources(m_home);
    std::lock_guard guard(m_lock);
    for (auto &source : found) {
        const std::string identity = source->identity();
        if (identity.empty())
            continue;
        const CacheSource &fresh = *source;
        // Identities are compared only between sources of the same class, so equal strings from
        // two classes don't swap one for the other.
        const auto known = std::find_if(m_known.begin(), m_known.end(),
            [&](const auto &old) { return typeid(*old) == typeid(fresh) && old->identity() == identity; });
        if (known != m_known.end())
            source = *known;
    }
    m_known = found;
    m_stamp = stamp.value_or(std::string());
    m_stampFolders = std::move(stampedFolders);
    m_lastUsed = discoveredAt;
    return found;
}

std::shared_ptr<UrlCacheStore> currentUrlCacheStore()
{
    CurrentStore &c = current();
    std::lock_guard guard(c.lock);
    return c.store;
}

std::shared_ptr<UrlCacheStore> installUrlCacheStore(std::shared_ptr<UrlCacheStore> store)
{
    CurrentStore &c = current();
    std::lock_guard guard(c.lock);
    // Handing the old store to the caller keeps its destructor from running under the lock.
    std::shared_ptr<UrlCacheStore> previous = std::move(c.store);
    c.store = std::move(store);
    return previous;
}

} // namespace quillet::urlcache
