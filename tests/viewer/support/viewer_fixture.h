#pragma once
// A small real store for the window tests: entries held in memory behind the
// real URL cache API, with a record of what the program did to them (every
// listing and every deletion, in order, with the pointer shown at the time).

#include <urlcache/api/url_cache_api.h>
#include <urlcache/source/cache_entry.h>
#include <urlcache/source/memory_source.h>
#include <urlcache/store/url_cache_store.h>

#include <QCursor>
#include <QGuiApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillet::test_support {

using urlcache::CacheEntry;

class RecordingSource final : public urlcache::CacheSource {
public:
    explicit RecordingSource(std::vector<CacheEntry> entries)
        : m_memory(std::move(entries))
    {
    }

    std::string description() const override { return "recording"; }
    std::unique_ptr<urlcache::EntryCursor> openCursor() override
    {
        ++listings;
        const QCursor *pointer = QGuiApplication::overrideCursor();
        pointerAtListing.push_back(pointer != nullptr ? pointer->shape() : Qt::ArrowCursor);
        if (onListing)
            onListing();
        return m_memory.openCursor();
    }
    urlcache::DeleteOutcome deleteEntries(std::string_view url) override
    {
        deleted.emplace_back(url);
        return m_memory.deleteEntries(url);
    }
    bool holdsLocalFile(std::string_view localFileName) const override
    {
        return m_memory.holdsLocalFile(localFileName);
    }
    urlcache::DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override
    {
        deleted.emplace_back(url);
        return m_memory.deleteListedEntry(url, localFileName, key);
    }
    std::vector<CacheEntry> entries() const { return m_memory.entries(); }
    // While in use, deletions leave everything as it was.
    void setInUse(bool inUse) { m_memory.setInUse(inUse); }

    int listings = 0;
    std::vector<Qt::CursorShape> pointerAtListing; // ArrowCursor when no override was set
    std::vector<std::string> deleted;
    std::function<void()> onListing;

private:
    urlcache::MemorySource m_memory;
};

// Makes a store of one recording source current for the life of the object.
class FixtureStore {
public:
    explicit FixtureStore(std::vector<CacheEntry> entries = {})
        : source(std::make_shared<RecordingSource>(std::move(entries)))
        , m_previous(
              urlcache::installUrlCacheStore(std::make_shared<urlcache::FixedStore>(urlcache::SourceList { source })))
    {
    }
    ~FixtureStore() { urlcache::installUrlCacheStore(m_previous); }
    FixtureStore(const FixtureStore &) = delete;
    FixtureStore &operator=(const FixtureStore &) = delete;

    std::shared_ptr<RecordingSource> source;

private:
    std::shared_ptr<urlcache::UrlCacheStore> m_previous;
};

// 2004-06-15 12:00:00 UTC: noon keeps the local date the same in every time zone.
inline constexpr std::uint64_t kJune2004 = urlcache::fileTimeFromUnixSeconds(1087300800);

inline CacheEntry cookieEntry(const std::string &file, const std::string &url, std::uint64_t size = 10)
{
    CacheEntry entry;
    entry.url = url;
    entry.localFileName = file;
    entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.size = size;
    entry.lastModified = kJune2004;
    entry.lastAccess = kJune2004;
    entry.lastSync = kJune2004;
    return entry;
}

inline CacheEntry historyEntry(const std::string &file, const std::string &url)
{
    CacheEntry entry = cookieEntry(file, url, 0);
    entry.type = plat::URLHISTORY_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    return entry;
}

// Listed only when no type is selected: the control's default filter lets it through.
inline CacheEntry plainEntry(const std::string &file, const std::string &url)
{
    CacheEntry entry = cookieEntry(file, url, 100);
    entry.type = plat::NORMAL_CACHE_ENTRY;
    return entry;
}

// Five cookie rows "a.txt" ... "e.txt" at http://host/a ... http://host/e.
inline std::vector<CacheEntry> fiveCookies()
{
    std::vector<CacheEntry> entries;
    for (char c = 'a'; c <= 'e'; ++c)
        entries.push_back(
            cookieEntry(std::string("C:\\Users\\me\\Cookies\\") + c + ".txt", std::string("http://host/") + c));
    return entries;
}

} // namespace quillet::test_support
