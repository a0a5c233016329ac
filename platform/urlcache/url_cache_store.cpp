#include "url_cache_store.h"

#include "home_paths.h"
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
    SourceList found = discoverSources(HomePaths::fromEnvironment());
    std::lock_guard guard(m_lock);
    for (auto &source : found) {
        const std::string identity = source->identity();
        if (identity.empty())
            continue;
        const CacheSource &fresh = *source;
        const auto known = std::find_if(m_known.begin(), m_known.end(), [&](const auto &old) {
            return typeid(*old) == typeid(fresh) && old->identity() == identity;
        });
        if (known != m_known.end())
            source = *known;
    }
    m_known = found;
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
