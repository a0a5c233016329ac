#pragma once
// A temporary home folder for one test: HOME points at it and the XDG
// variables are cleared (or set), and the URL cache API works on the
// discovered home store. Everything is put back afterwards.

#include "urlcache/url_cache_store.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillet::testing {

class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<std::string> &value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

class TempHome {
public:
    TempHome()
        : m_home(m_dir.path().toStdString()), m_homeVar("HOME", m_home), m_config("XDG_CONFIG_HOME", std::nullopt),
          m_cache("XDG_CACHE_HOME", std::nullopt), m_data("XDG_DATA_HOME", std::nullopt),
          m_previous(urlcache::installUrlCacheStore(std::make_shared<urlcache::HomeStore>()))
    {
    }
    ~TempHome() { urlcache::installUrlCacheStore(m_previous); }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const std::string &path() const { return m_home; }

private:
    QTemporaryDir m_dir;
    std::string m_home;
    ScopedEnv m_homeVar;
    ScopedEnv m_config;
    ScopedEnv m_cache;
    ScopedEnv m_data;
    std::shared_ptr<urlcache::UrlCacheStore> m_previous;
};

} // namespace quillet::testing
