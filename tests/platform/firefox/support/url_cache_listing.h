#pragma once
// Lists the user's URL cache through the URL cache API, exactly as the control
// walks it (probe, then fetch), with HOME pointed at a fixture.

#include "urlcache/url_cache_api.h"
#include "urlcache/url_cache_store.h"
#include "last_error.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using plat::BOOL;
using plat::DWORD;
using plat::FALSE;
using plat::FILETIME;
using plat::HANDLE;

struct ListedEntry {
    std::string url;
    std::string localFileName;
    unsigned type = 0;
    std::uint64_t size = 0;
    std::uint64_t lastModified = 0;
    std::uint64_t expires = 0;
    std::uint64_t lastAccess = 0;
    std::uint64_t lastSync = 0;
};

inline std::uint64_t filetimeBits(const FILETIME &t)
{
    return std::uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// Points HOME at `home` (and clears the XDG overrides) for the object's life.
class ScopedHome {
public:
    explicit ScopedHome(const std::string &home)
    {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const char *value = std::getenv(name);
            m_saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", home.c_str(), 1);
        m_previousStore = quillet::urlcache::installUrlCacheStore(nullptr);
    }
    ~ScopedHome()
    {
        const char *names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i])
                ::setenv(names[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(names[i]);
        }
        quillet::urlcache::installUrlCacheStore(m_previousStore);
    }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

private:
    std::vector<std::optional<std::string>> m_saved;
    std::shared_ptr<quillet::urlcache::UrlCacheStore> m_previousStore;
};

inline ListedEntry toListed(const plat::INTERNET_CACHE_ENTRY_INFOA &info)
{
    ListedEntry e;
    e.url = info.lpszSourceUrlName != nullptr ? info.lpszSourceUrlName : "";
    e.localFileName = info.lpszLocalFileName != nullptr ? info.lpszLocalFileName : "";
    e.type = info.CacheEntryType;
    e.size = std::uint64_t(info.dwSizeHigh) << 32 | info.dwSizeLow;
    e.lastModified = filetimeBits(info.LastModifiedTime);
    e.expires = filetimeBits(info.ExpireTime);
    e.lastAccess = filetimeBits(info.LastAccessTime);
    e.lastSync = filetimeBits(info.LastSyncTime);
    return e;
}

// Every entry of the current store, in the API's order.
inline std::vector<ListedEntry> listUrlCache()
{
    std::vector<ListedEntry> listed;
    DWORD size = 0;
    if (plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size) != nullptr
        || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
        return listed;
    std::vector<std::uint64_t> block((size + 7) / 8);
    auto *info = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
    info->dwStructSize = size;
    const HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, info, &size);
    if (handle == nullptr)
        return listed;
    listed.push_back(toListed(*info));
    for (;;) {
        size = 0;
        if (plat::FindNextUrlCacheEntryA(handle, nullptr, &size) || plat::GetLastError() != plat::ERROR_INSUFFICIENT_BUFFER)
            break;
        block.assign((size + 7) / 8, 0);
        info = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
        info->dwStructSize = size;
        if (!plat::FindNextUrlCacheEntryA(handle, info, &size))
            break;
        listed.push_back(toListed(*info));
    }
    plat::FindCloseUrlCache(handle);
    return listed;
}

// DeleteUrlCacheEntry's result and last error.
struct DeleteResult {
    bool ok;
    DWORD error;
};

inline DeleteResult deleteUrlCacheEntry(const std::string &url)
{
    const BOOL ok = plat::DeleteUrlCacheEntry(url.c_str());
    return {ok != FALSE, plat::GetLastError()};
}
