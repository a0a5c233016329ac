/*
 * Keeps one current store for the whole process and lets the home store carry source objects over
 * from one discovery to the next. sources() discovers each time, while sourcesForDeletion() hands
 * back the last list as long as it is young and the home's stamp has not moved. m_lock guards that
 * list with its stamp and time; the discovery itself runs outside the lock.
 */
#include "url_cache_store.h"

#include "home_paths.h"
#include "home_stamp.h"
#include "source_discovery.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>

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

SourceList HomeStore::sources()
{
    return discover();
}

SourceList HomeStore::sourcesForDeletion()
{
    const HomePaths paths = HomePaths::fromEnvironment();
    {
        std::lock_guard guard(m_lock);
        // An empty stamp forces a new discovery, and the stamp is taken again only when the list
        // is young enough.
        if (!m_stamp.empty() && std::chrono::steady_clock::now() - m_discoveredAt < kSeriesMaxAge
            && homeStamp(paths) == m_stamp)
            return m_known;
    }
    // The lock is released by now: discover() takes m_lock itself, and a std::mutex must not be
    // locked twice by one thread.
    return discover();
}

SourceList HomeStore::discover()
{
    const HomePaths paths = HomePaths::fromEnvironment();
    // Taken before looking: a change made during discovery moves the stamp.
    const std::optional<std::string> stamp = homeStamp(paths);
    const auto discoveredAt = std::chrono::steady_clock::now();
    SourceList found = discoverSources(paths);
    std::lock_guard guard(m_lock);
    for (auto &source : found) {
        const std::string identity = source->identity();
        if (identity.empty())
            continue;
        const CacheSource &fresh = *source;
        const auto known = std::find_if(m_known.begin(), m_known.end(),
            [&](const auto &old) { return typeid(*old) == typeid(fresh) && old->identity() == identity; });
        if (known != m_known.end())
            source = *known;
    }
    m_known = found;
    // When no stamp could be taken this is empty, so the next deletion discovers again.
    m_stamp = stamp.value_or(std::string());
    m_discoveredAt = discoveredAt;
    return found;
}

std::shared_ptr<UrlCacheStore> currentUrlCacheStore()
{
    CurrentStore &c = current();
    std::lock_guard guard(c.lock);
    if (!c.store)
        c.store = std::make_shared<HomeStore>();
    return c.store;
}

std::shared_ptr<UrlCacheStore> installUrlCacheStore(std::shared_ptr<UrlCacheStore> store)
{
    CurrentStore &c = current();
    std::lock_guard guard(c.lock);
    std::shared_ptr<UrlCacheStore> previous = std::move(c.store);
    c.store = store ? std::move(store) : std::make_shared<HomeStore>();
    return previous;
}

} // namespace quillet::urlcache
