#include "url_cache_store.h"

#include "home_paths.h"
#include "source_discovery.h"

#include <mutex>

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
    return discoverSources(HomePaths::fromEnvironment());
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
