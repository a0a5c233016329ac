#pragma once
// The URL cache store: the union of the sources found for this user. The URL
// cache API works on the current store, which is the user's home unless a host
// or a test installs another.

#include "cache_source.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quillet::urlcache {

using SourceList = std::vector<std::shared_ptr<CacheSource>>;

class UrlCacheStore {
public:
    virtual ~UrlCacheStore() = default;
    // The sources as they are now; asked again at the start of every
    // enumeration and deletion, so a browser installed meanwhile is seen.
    virtual SourceList sources() = 0;
};

// A store over a fixed list of sources (fixtures, benchmarks, other hosts).
class FixedStore final : public UrlCacheStore {
public:
    explicit FixedStore(SourceList sources) : m_sources(std::move(sources)) {}
    SourceList sources() override { return m_sources; }

private:
    SourceList m_sources;
};

// The browser stores under the user's home, discovered anew on every call.
// A source found again is the same object as before, so what it learnt from
// a walk (where its entries are) serves the deletions after it.
class HomeStore final : public UrlCacheStore {
public:
    SourceList sources() override;

private:
    std::mutex m_lock;
    SourceList m_known; // from the last discovery
};

// The store the URL cache API works on.
std::shared_ptr<UrlCacheStore> currentUrlCacheStore();
// Makes `store` current (null: the user's home again) and returns the one it replaces.
std::shared_ptr<UrlCacheStore> installUrlCacheStore(std::shared_ptr<UrlCacheStore> store);

} // namespace quillet::urlcache
