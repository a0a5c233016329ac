// The URL cache API over a store of sources: the probe-then-fetch pattern,
// the end of a walk, handles, and deletion across sources.

#include "fixture_store.h"

#include <last_error.h>
#include <urlcache/url_cache_api.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using quillet::test::entry;
using quillet::test::FixtureStore;
namespace uc = quillet::urlcache;

namespace {

// A block of `size` bytes, aligned for the record, with the size in its first word.
std::vector<std::uint64_t> blockOf(plat::DWORD size)
{
    std::vector<std::uint64_t> block((size + 7) / 8);
    std::memcpy(block.data(), &size, sizeof size);
    return block;
}

plat::INTERNET_CACHE_ENTRY_INFOA *record(std::vector<std::uint64_t> &block)
{
    return reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
}

TEST(UrlCacheApi, ProbeAnswersNoHandleErrorAndSizeThenFetchFillsTheRecord)
{
    uc::CacheEntry e = entry("http://a.test/x.png", plat::NORMAL_CACHE_ENTRY, "/cache/x_0");
    e.size = 0x123456789ULL;
    e.lastModified = 1;
    e.expires = 2;
    e.lastAccess = 3;
    e.lastSync = 4;
    FixtureStore store({e});

    plat::DWORD size = 0;
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GE(size, sizeof(plat::INTERNET_CACHE_ENTRY_INFOA));

    auto block = blockOf(size);
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &size);
    ASSERT_NE(handle, nullptr);
    const auto *r = record(block);
    EXPECT_STREQ(r->lpszSourceUrlName, "http://a.test/x.png");
    EXPECT_STREQ(r->lpszLocalFileName, "/cache/x_0");
    // The texts lie inside the block.
    const char *begin = reinterpret_cast<const char *>(block.data());
    EXPECT_GE(r->lpszSourceUrlName, begin);
    EXPECT_LT(r->lpszLocalFileName, begin + size);
    EXPECT_EQ(r->CacheEntryType, plat::NORMAL_CACHE_ENTRY);
    EXPECT_EQ(r->dwSizeLow, 0x23456789u);
    EXPECT_EQ(r->dwSizeHigh, 1u);
    EXPECT_EQ(plat::fileTimeValue(r->LastModifiedTime), 1u);
    EXPECT_EQ(plat::fileTimeValue(r->ExpireTime), 2u);
    EXPECT_EQ(plat::fileTimeValue(r->LastAccessTime), 3u);
    EXPECT_EQ(plat::fileTimeValue(r->LastSyncTime), 4u);

    // Nothing is left: the probe leaves the size at 0 and the fetch fails.
    size = 0;
    EXPECT_FALSE(plat::FindNextUrlCacheEntryA(handle, nullptr, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(plat::FindCloseUrlCache(handle));
    EXPECT_FALSE(plat::FindCloseUrlCache(handle)); // a handle closes once
}

TEST(UrlCacheApi, AnEmptyStoreAnswersTheFirstProbeWithAnotherError)
{
    FixtureStore store;
    plat::DWORD size = 0;
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(size, 0u);
}

TEST(UrlCacheApi, WalksEverySourceInTurnAndRefusesTooSmallBlocks)
{
    auto first = std::make_shared<uc::MemorySource>(
        std::vector<uc::CacheEntry>{entry("http://a/1", 1), entry("http://a/2", 1)});
    auto empty = std::make_shared<uc::MemorySource>();
    auto second = std::make_shared<uc::MemorySource>(std::vector<uc::CacheEntry>{entry("http://b/1", 1)});
    auto previous = uc::installUrlCacheStore(std::make_shared<uc::FixedStore>(uc::SourceList{first, empty, second}));

    std::vector<std::string> seen;
    plat::DWORD size = 0;
    plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    auto block = blockOf(size);
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &size);
    ASSERT_NE(handle, nullptr);
    seen.push_back(record(block)->lpszSourceUrlName);
    for (;;) {
        size = 0;
        plat::FindNextUrlCacheEntryA(handle, nullptr, &size);
        if (size == 0)
            break;
        auto small = blockOf(size - 1);
        plat::DWORD tooSmall = size - 1;
        EXPECT_FALSE(plat::FindNextUrlCacheEntryA(handle, record(small), &tooSmall));
        EXPECT_EQ(tooSmall, size); // the refusal repeats the size and keeps the entry
        block = blockOf(size);
        ASSERT_TRUE(plat::FindNextUrlCacheEntryA(handle, record(block), &size));
        seen.push_back(record(block)->lpszSourceUrlName);
    }
    plat::FindCloseUrlCache(handle);
    uc::installUrlCacheStore(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"http://a/1", "http://a/2", "http://b/1"}));
}

TEST(UrlCacheApi, AWalkKeepsTheEntriesItStartedWith)
{
    FixtureStore store({entry("http://a/1", 1), entry("http://a/2", 1)});
    plat::DWORD size = 0;
    plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    auto block = blockOf(size);
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &size);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(plat::DeleteUrlCacheEntry("http://a/2"));
    size = 0;
    plat::FindNextUrlCacheEntryA(handle, nullptr, &size);
    ASSERT_NE(size, 0u);
    block = blockOf(size);
    ASSERT_TRUE(plat::FindNextUrlCacheEntryA(handle, record(block), &size));
    EXPECT_STREQ(record(block)->lpszSourceUrlName, "http://a/2");
    plat::FindCloseUrlCache(handle);
}

TEST(UrlCacheApi, UnknownHandlesAndPatternsAreRefused)
{
    FixtureStore store({entry("http://a/1", 1)});
    plat::DWORD size = 0;
    EXPECT_FALSE(plat::FindNextUrlCacheEntryA(reinterpret_cast<plat::HANDLE>(0x1234567), nullptr, &size));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA("cookie:", nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_PARAMETER);
}

TEST(DeleteUrlCacheEntry, RemovesEveryEntryWithExactlyThatAddressInEverySource)
{
    auto a = std::make_shared<uc::MemorySource>(std::vector<uc::CacheEntry>{
        entry("http://x/'; DROP TABLE urls; --", 1), entry("http://x/%", 1), entry("http://x/1", 1)});
    auto b = std::make_shared<uc::MemorySource>(std::vector<uc::CacheEntry>{entry("http://x/1", 0x100001)});
    auto previous = uc::installUrlCacheStore(std::make_shared<uc::FixedStore>(uc::SourceList{a, b}));

    EXPECT_TRUE(plat::DeleteUrlCacheEntry("http://x/1"));
    EXPECT_EQ(a->entries().size(), 2u);
    EXPECT_TRUE(b->entries().empty());

    EXPECT_FALSE(plat::DeleteUrlCacheEntry("http://x/"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(plat::DeleteUrlCacheEntry(nullptr));
    EXPECT_EQ(a->entries().size(), 2u);

    a->setInUse(true);
    EXPECT_FALSE(plat::DeleteUrlCacheEntry("http://x/%"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(a->entries().size(), 2u);
    uc::installUrlCacheStore(previous);
}

} // namespace
