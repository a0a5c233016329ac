#pragma once
// A home folder for one test: HOME points at it, the XDG variables are
// cleared, and the URL cache API works on the discovered home store.
// Everything is put back afterwards.

#include "scoped_environment.h"
#include "temp_tree.h"
#include <quillet/host/own_home.h>

#include <urlcache/store/url_cache_store.h>

#include <memory>
#include <string>

namespace quillet::test_support {

// Points HOME at an existing folder for the object's life.
class ScopedHome {
public:
    explicit ScopedHome(const std::string &home)
        : m_home("HOME", home.c_str())
        , m_config("XDG_CONFIG_HOME", nullptr)
        , m_cache("XDG_CACHE_HOME", nullptr)
        , m_data("XDG_DATA_HOME", nullptr)
        , m_previous(urlcache::installUrlCacheStore(std::make_shared<urlcache::HomeStore>(quillet::host::ownHome())))
    {
    }
    ~ScopedHome() { urlcache::installUrlCacheStore(m_previous); }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

private:
    ScopedEnvironment m_home;
    ScopedEnvironment m_config;
    ScopedEnvironment m_cache;
    ScopedEnvironment m_data;
    std::shared_ptr<urlcache::UrlCacheStore> m_previous;
};

// A new, empty temporary home, removed with the object.
class TempHome {
public:
    TempHome()
        : m_scoped(m_tree.root())
    {
    }

    const std::string &path() const { return m_root; }
    const TempTree &tree() const { return m_tree; }

private:
    TempTree m_tree;
    std::string m_root = m_tree.root();
    ScopedHome m_scoped;
};

} // namespace quillet::test_support
