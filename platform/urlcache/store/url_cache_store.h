#pragma once
// The URL cache store: the union of the sources found in one home. The URL
// cache API works on the current store, which the program's `main` installs
// for the home it chose (the user's own, or `--home`); until then there is
// none, and the API finds nothing.

#include <urlcache/kit/home_context.h>
#include <urlcache/source/cache_source.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::urlcache {

class UrlCacheStore {
public:
    virtual ~UrlCacheStore() = default;
    // The sources as they are now; asked again at the start of every
    // enumeration, so a browser installed meanwhile is seen.
    virtual SourceList sources() = 0;
    // The sources for one deletion of a series (the rows a user deletes at
    // once): may be those of the deletion just before.
    virtual SourceList sourcesForDeletion() { return sources(); }
};

// A store over a fixed list of sources (fixtures, benchmarks, other hosts).
class FixedStore final : public UrlCacheStore {
public:
    explicit FixedStore(SourceList sources)
        : m_sources(std::move(sources))
    {
    }
    SourceList sources() override { return m_sources; }

private:
    SourceList m_sources;
};

// The browser stores of one home, discovered anew for every walk.
// A source found again is the same object as before, so what it learnt from
// a walk (where its entries are) serves the deletions after it.
//
// Deletions that follow each other closely are one series: they keep the
// sources of the discovery before while the home's folders stand as they
// were then (home_stamp.h). A series lasts while its deletions keep coming,
// each within kSeriesMaxAge of the one before, however long it runs in all:
// discovering again, even once a second, would cost a large home more than
// its deletions themselves.
class HomeStore final : public UrlCacheStore {
public:
    explicit HomeStore(HomeContext home);

    const HomeContext &home() const { return m_home; }
    SourceList sources() override;
    SourceList sourcesForDeletion() override;

    // How long the sources of a series serve after its last deletion (or the
    // discovery that began it), at most.
    static constexpr std::chrono::milliseconds kSeriesMaxAge { 1000 };

private:
    SourceList discover();

    const HomeContext m_home;
    std::mutex m_lock;
    SourceList m_known; // from the last discovery
    std::string m_stamp; // the home's folders then; empty: not to be reused
    std::vector<std::string> m_stampFolders; // the folders of that stamp
    std::chrono::steady_clock::time_point m_lastUsed {}; // the discovery, or the series' last deletion
};

// The store the URL cache API works on; null while none is installed.
std::shared_ptr<UrlCacheStore> currentUrlCacheStore();
// Makes `store` current (null: none) and returns the one it replaces.
std::shared_ptr<UrlCacheStore> installUrlCacheStore(std::shared_ptr<UrlCacheStore> store);

} // namespace quillet::urlcache
