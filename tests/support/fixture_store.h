#pragma once
// Installs an in-memory URL cache store for one test and puts the previous
// store back afterwards.

#include <urlcache/source/memory_source.h>
#include <urlcache/store/url_cache_store.h>

#include <memory>
#include <vector>

namespace quillet::test_support {

class FixtureStore {
public:
    explicit FixtureStore(std::vector<urlcache::CacheEntry> entries = {})
        : m_source(std::make_shared<urlcache::MemorySource>(std::move(entries)))
    {
        m_previous
            = urlcache::installUrlCacheStore(std::make_shared<urlcache::FixedStore>(urlcache::SourceList { m_source }));
    }
    ~FixtureStore() { urlcache::installUrlCacheStore(m_previous); }
    FixtureStore(const FixtureStore &) = delete;
    FixtureStore &operator=(const FixtureStore &) = delete;

    urlcache::MemorySource &source() { return *m_source; }

private:
    std::shared_ptr<urlcache::MemorySource> m_source;
    std::shared_ptr<urlcache::UrlCacheStore> m_previous;
};

// An entry with the given address and type and nothing else of note.
inline urlcache::CacheEntry entry(std::string url, std::uint32_t type, std::string localFile = {})
{
    urlcache::CacheEntry e;
    e.url = std::move(url);
    e.type = type;
    e.localFileName = std::move(localFile);
    return e;
}

} // namespace quillet::test_support
