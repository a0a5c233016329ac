/*
 * Installs a store as the current one and undoes that again: each ShownStore remembers the store
 * it replaced and puts it back in its destructor, so nested ones must end in reverse order.
 */
#include <quillet/host/shown_store.h>

#include <quillet/host/own_home.h>
#include <urlcache/store/url_cache_store.h>

#include <mutex>
#include <utility>

namespace quillet::host {

ShownStore ShownStore::ownHome()
{
    return ShownStore(std::make_shared<urlcache::HomeStore>(host::ownHome()));
}

ShownStore::ShownStore(std::shared_ptr<urlcache::UrlCacheStore> store)
    : m_store(std::move(store))
    , m_previous(urlcache::installUrlCacheStore(m_store))
{
}

void showOwnHomeUnlessChosen()
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (!urlcache::currentUrlCacheStore())
        urlcache::installUrlCacheStore(std::make_shared<urlcache::HomeStore>(host::ownHome()));
}

// The moved-from object gives up m_installed, so only the new one restores the previous store.
ShownStore::ShownStore(ShownStore &&other) noexcept
    : m_store(std::move(other.m_store))
    , m_previous(std::move(other.m_previous))
    , m_installed(std::exchange(other.m_installed, false))
{
}

ShownStore::~ShownStore()
{
    if (m_installed)
        urlcache::installUrlCacheStore(std::move(m_previous));
}

} // namespace quillet::host
