// The URL cache API over a store of sources: the probe-then-fetch pattern,
// the end of a walk, handles, and deletion across sources.

#include <api_walk.h>
#include <fixture_store.h>

#include <last_error.h>
#include <urlcache/api/url_cache_api.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using quillet::test_support::entry;
using quillet::test_support::FixtureStore;
using quillet::test_support::ListedEntry;
using quillet::test_support::listUrlCache;
namespace uc = quillet::urlcache;

namespace {

// A block of `size` bytes, aligned for the record, with the size in its first word.
std::vector<std::uint64_t> blockOf(plat::DWORD size)
{
    // Rounds up to whole 8-byte words: a size of 100 gives 13 words, or 104 bytes. The element
    // type provides the alignment that the pointers in the record need. The size must not be 0,
    // because the vector would then be empty and the copy below would have nowhere to go.
    std::vector<std::uint64_t> block((size + 7) / 8);
    std::memcpy(block.data(), &size, sizeof size);
    return block;
}

// The result points into the vector and owns nothing. Assigning a new block to the same variable
// ends the old record along with the texts inside it, so a text that is needed longer has to be
// copied first.
plat::INTERNET_CACHE_ENTRY_INFOA *record(std::vector<std::uint64_t> &block)
{
    return reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
}

TEST(UrlCacheApi, ProbeAnswersNoHandleErrorAndSizeThenFetchFillsTheRecord)
{
    uc::CacheEntry e = entry("http://a.test/x.png", plat::NORMAL_CACHE_ENTRY, "/cache/x_0");
    // Needs more than 32 bits, so it has to be split over the two size fields: the high one gets 1
    // and the low one 0x23456789. The four times below differ from one another so that swapped
    // fields would show.
    e.size = 0x123456789ULL;
    e.lastModified = 1;
    e.expires = 2;
    e.lastAccess = 3;
    e.lastSync = 4;
    FixtureStore store({ e });

    plat::DWORD size = 0;
    // The probe passes no block and a size of 0. No handle comes back although there is an entry,
    // and the error is what tells the caller that size now holds the space to allocate.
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
    // The record and its texts share one allocation, so the caller frees nothing separately and
    // the pointers are good just as long as the block.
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

// The extension comes from the file's own name, never from a folder on its way.
TEST(UrlCacheApi, TheExtensionIsThatOfTheFileNameAlone)
{
    // The extension begins after the last dot that follows the last slash. archive.tar.gz
    // therefore gives gz, .hidden gives hidden, and a name that ends in a dot gives an empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "/cache/x.png", "png" },
        { "/home/u/.cache/app/Cache/0123ABCD", "" }, // a dot in a folder only
        { "/home/u/.cache/app.d/index", "" },
        { "/cache/archive.tar.gz", "gz" },
        { "/cache/.hidden", "hidden" },
        { "/cache/trailing.", "" },
        { "name.txt", "txt" },
        { "", "" },
    };
    std::vector<uc::CacheEntry> entries;
    // The running number makes each address different, so the rows stay separate entries. The
    // comparison below relies on the listing keeping the order in which they were added.
    for (const auto &[file, extension] : cases)
        entries.push_back(entry("http://a.test/" + std::to_string(entries.size()), plat::NORMAL_CACHE_ENTRY, file));
    FixtureStore store(entries);

    const std::vector<ListedEntry> listed = listUrlCache();
    ASSERT_EQ(listed.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(listed[i].fileExtension, cases[i].second) << cases[i].first;
}

TEST(UrlCacheApi, AnEmptyStoreAnswersTheFirstProbeWithAnotherError)
{
    // No handle comes back here either, just as when a probe succeeds. Only the error separates
    // the two: ERROR_NO_MORE_ITEMS means stop, ERROR_INSUFFICIENT_BUFFER means allocate and fetch.
    FixtureStore store;
    plat::DWORD size = 0;
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(size, 0u);
}

TEST(UrlCacheApi, WalksEverySourceInTurnAndRefusesTooSmallBlocks)
{
    auto first = std::make_shared<uc::MemorySource>(
        std::vector<uc::CacheEntry> { entry("http://a/1", 1), entry("http://a/2", 1) });
    // An empty source between two filled ones: the walk must pass over it and not take its end for
    // the end of the whole list.
    auto empty = std::make_shared<uc::MemorySource>();
    auto second = std::make_shared<uc::MemorySource>(std::vector<uc::CacheEntry> { entry("http://b/1", 1) });
    // Installing hands back the store that was active before. It is put back at the end, as the
    // store is shared by the whole process and later tests would otherwise walk this one.
    auto previous = uc::installUrlCacheStore(std::make_shared<uc::FixedStore>(uc::SourceList { first, empty, second }));

    std::vector<std::string> seen;
    plat::DWORD size = 0;
    plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    auto block = blockOf(size);
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &size);
    ASSERT_NE(handle, nullptr);
    seen.push_back(record(block)->lpszSourceUrlName);
    for (;;) {
        // Each round probes again from 0. A size still 0 afterwards means that no entry is left,
        // which is what ends the loop.
        size = 0;
        plat::FindNextUrlCacheEntryA(handle, nullptr, &size);
        if (size == 0)
            break;
        // One byte less than needed is the tightest case that has to fail. The fetch with the full
        // size after it must still get the same entry, or the list of seen addresses would have a
        // gap.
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
    // The sources are walked in the order in which the store holds them, and each one is finished
    // before the next begins.
    EXPECT_EQ(seen, (std::vector<std::string> { "http://a/1", "http://a/2", "http://b/1" }));
}

TEST(UrlCacheApi, AWalkKeepsTheEntriesItStartedWith)
{
    // The walk has handed out the first entry when the second is deleted. It still delivers the
    // second, so its entries were fixed when it began, and a caller may delete while walking
    // without skipping any.
    FixtureStore store({ entry("http://a/1", 1), entry("http://a/2", 1) });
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
    FixtureStore store({ entry("http://a/1", 1) });
    plat::DWORD size = 0;
    // The value was not given out by any call. It must be looked up and refused, not followed as a
    // pointer.
    EXPECT_FALSE(plat::FindNextUrlCacheEntryA(reinterpret_cast<plat::HANDLE>(0x1234567), nullptr, &size));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
    // A search pattern is refused as a bad parameter even on a probe. Treating it as no pattern
    // would list entries that the caller did not ask for.
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA("cookie:", nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_PARAMETER);
}

TEST(DeleteUrlCacheEntry, RemovesEveryEntryWithExactlyThatAddressInEverySource)
{
    // The addresses hold a quote, an SQL statement and a percent sign, which a store that pasted
    // them into a query or matched with LIKE would misread. They have to count as plain text.
    auto a = std::make_shared<uc::MemorySource>(std::vector<uc::CacheEntry> {
        entry("http://x/'; DROP TABLE urls; --", 1), entry("http://x/%", 1), entry("http://x/1", 1) });
    auto b = std::make_shared<uc::MemorySource>(std::vector<uc::CacheEntry> { entry("http://x/1", 0x100001) });
    auto previous = uc::installUrlCacheStore(std::make_shared<uc::FixedStore>(uc::SourceList { a, b }));

    EXPECT_TRUE(plat::DeleteUrlCacheEntry("http://x/1"));
    // One call takes the entry out of both sources: the first goes from three entries to two, the
    // second from one to none. The entry type, different in each, plays no part.
    EXPECT_EQ(a->entries().size(), 2u);
    EXPECT_TRUE(b->entries().empty());

    // This address is only the beginning of others. Deletion needs the whole address, so nothing
    // matches and the answer is that nothing was found.
    EXPECT_FALSE(plat::DeleteUrlCacheEntry("http://x/"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(plat::DeleteUrlCacheEntry(nullptr));
    EXPECT_EQ(a->entries().size(), 2u);

    // The entry exists, but its source is in use. That must come back as a sharing violation and
    // not as not found, so the caller can tell an entry that is still there from one that is gone.
    // The count shows that nothing was removed.
    a->setInUse(true);
    EXPECT_FALSE(plat::DeleteUrlCacheEntry("http://x/%"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(a->entries().size(), 2u);
    uc::installUrlCacheStore(previous);
}

} // namespace

namespace {

// A source whose entries fill only the fields they are given, as a source
// that knows fewer fields than the record holds would.
class SparseFieldsSource final : public uc::CacheSource {
public:
    std::string description() const override { return "sparse fields"; }
    std::unique_ptr<uc::EntryCursor> openCursor() override
    {
        class Cursor final : public uc::EntryCursor {
        public:
            // Writes into the caller's entry and leaves alone whatever it does not know. The first
            // call fills all of the fields set here, the second just the address, the third ends
            // the walk. Values of the first entry can therefore show up in the second unless the
            // caller blanks the entry in between.
            bool next(uc::CacheEntry &e) override
            {
                if (m_next == 0) {
                    e.url = "http://a.test/full";
                    e.localFileName = "/cache/full";
                    e.type = plat::STICKY_CACHE_ENTRY;
                    e.size = 7;
                    e.lastModified = e.expires = e.lastAccess = e.lastSync = 9;
                } else if (m_next == 1) {
                    e.url = "http://a.test/bare"; // nothing else
                } else {
                    return false;
                }
                ++m_next;
                return true;
            }

        private:
            int m_next = 0;
        };
        return std::make_unique<Cursor>();
    }
    uc::DeleteOutcome deleteEntries(std::string_view) override { return uc::DeleteOutcome::NotFound; }
};

// Probes for the first entry and returns the needed size.
plat::DWORD probeFirst()
{
    plat::DWORD size = 0;
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INSUFFICIENT_BUFFER);
    return size;
}

// Fetches the first entry with a generous block and closes the walk; its address.
std::string fetchFirst()
{
    // A fetch needs no probe before it if the block is large enough, and 4096 bytes are ample for
    // the short addresses used here.
    plat::DWORD size = 4096;
    auto block = blockOf(size);
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &size);
    if (handle == nullptr)
        return {};
    // Copied into a string because the record lies in the local block, which is gone when the
    // function returns.
    const std::string url = record(block)->lpszSourceUrlName;
    plat::FindCloseUrlCache(handle);
    return url;
}

} // namespace

TEST(UrlCacheApi, EveryEntryStartsBlankWhateverTheOneBeforeHeld)
{
    const auto previous = uc::installUrlCacheStore(
        std::make_shared<uc::FixedStore>(uc::SourceList { std::make_shared<SparseFieldsSource>() }));
    plat::DWORD size = 4096;
    auto block = blockOf(size);
    plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &size);
    ASSERT_NE(handle, nullptr);
    size = 4096;
    // A new block is zeroed apart from its size word, so nothing of the first record remains in
    // it. Any leftover value seen below must have come out of the walk itself.
    block = blockOf(size);
    ASSERT_TRUE(plat::FindNextUrlCacheEntryA(handle, record(block), &size));
    const auto *bare = record(block);
    EXPECT_STREQ(bare->lpszSourceUrlName, "http://a.test/bare");
    EXPECT_STREQ(bare->lpszLocalFileName, "");
    EXPECT_EQ(bare->CacheEntryType, 0u);
    EXPECT_EQ(bare->dwSizeLow, 0u);
    EXPECT_EQ(bare->LastSyncTime.dwLowDateTime, 0u);
    EXPECT_EQ(bare->ExpireTime.dwLowDateTime, 0u);
    plat::FindCloseUrlCache(handle);
    uc::installUrlCacheStore(previous);

    uc::CacheEntry used = entry("http://a.test/x", plat::NORMAL_CACHE_ENTRY, "/cache/x");
    // All the numbers are set to something other than their defaults, so a field that reset
    // forgets makes the comparison with a new entry fail.
    used.size = used.lastModified = used.expires = used.lastAccess = used.lastSync = 5;
    used.reset();
    EXPECT_EQ(used, uc::CacheEntry());
}

TEST(UrlCacheApi, AProbeNotFollowedByItsFetchLeavesNoWalkBehind)
{
    // A deletion between the probe and a later fetch: the fetch walks afresh.
    {
        FixtureStore store(
            { entry("http://a.test/1", plat::NORMAL_CACHE_ENTRY), entry("http://a.test/2", plat::NORMAL_CACHE_ENTRY) });
        // The walk begun by this probe still knows both entries. If the fetch took it over after
        // the deletion, the answer would be /1, an address that no longer exists.
        probeFirst();
        ASSERT_TRUE(plat::DeleteUrlCacheEntry("http://a.test/1"));
        EXPECT_EQ(fetchFirst(), "http://a.test/2");
    }
    // Another store installed in between: the fetch walks the new one.
    {
        FixtureStore first({ entry("http://first.test/", plat::NORMAL_CACHE_ENTRY) });
        probeFirst();
        // Installed while the first store is still there. Locals are destroyed in reverse order,
        // so the second store goes before the first.
        FixtureStore second({ entry("http://second.test/", plat::NORMAL_CACHE_ENTRY) });
        EXPECT_EQ(fetchFirst(), "http://second.test/");
    }
    // Any other call on the thread drops the probed walk; the entry added
    // meanwhile is seen.
    {
        FixtureStore store({ entry("http://a.test/1", plat::NORMAL_CACHE_ENTRY) });
        probeFirst();
        plat::DWORD size = 0;
        // The call fails, since null is no handle, and yet it is enough to drop the probed walk.
        // What counts is that some other call came between, not whether it succeeded.
        EXPECT_FALSE(plat::FindNextUrlCacheEntryA(nullptr, nullptr, &size));
        store.source().add(entry("http://a.test/0", plat::NORMAL_CACHE_ENTRY));
        plat::DWORD fetched = 4096;
        auto block = blockOf(fetched);
        plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &fetched);
        ASSERT_NE(handle, nullptr);
        fetched = 4096;
        block = blockOf(fetched);
        // The first fetch took one entry, so a second one can only succeed if the walk began after
        // the addition. The walk of the probe had just a single entry.
        EXPECT_TRUE(plat::FindNextUrlCacheEntryA(handle, record(block), &fetched)) << "the walk sees both entries";
        plat::FindCloseUrlCache(handle);
    }
    // The fetch that directly follows its probe still takes the probed walk over.
    {
        FixtureStore store({ entry("http://a.test/1", plat::NORMAL_CACHE_ENTRY) });
        // The exact size from the probe is used for the fetch. This is the case in which keeping
        // the probed walk matters: a fresh walk could start with a different entry that does not
        // fit the size just given.
        const plat::DWORD size = probeFirst();
        store.source().add(entry("http://a.test/late", plat::NORMAL_CACHE_ENTRY));
        plat::DWORD fetched = size;
        auto block = blockOf(fetched);
        plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(block), &fetched);
        ASSERT_NE(handle, nullptr);
        fetched = 4096;
        block = blockOf(fetched);
        EXPECT_FALSE(plat::FindNextUrlCacheEntryA(handle, record(block), &fetched))
            << "the walk is the probe's, fixed before the entry was added";
        plat::FindCloseUrlCache(handle);
    }
}

// One thread walks a handle while another closes it: the walk in use stays
// alive until the call using it returns, and the handle is refused after.
// Freed memory touched by the walk shows under the address sanitizer.
TEST(UrlCacheApi, ClosingAHandleWhileAnotherThreadWalksItIsSafe)
{
    // Many entries make the walk long, so that the close is likely to land in the middle of it.
    // The timing is still left to the scheduler, hence the repeated rounds below.
    std::vector<uc::CacheEntry> entries;
    for (int i = 0; i < 2000; ++i)
        entries.push_back(
            entry("http://127.0.0.1/" + std::to_string(i), plat::NORMAL_CACHE_ENTRY, "/c/" + std::to_string(i)));
    FixtureStore store(std::move(entries));
    for (int round = 0; round < 50; ++round) {
        plat::DWORD size = 4096;
        std::vector<std::uint64_t> first = blockOf(size);
        const plat::HANDLE handle = plat::FindFirstUrlCacheEntryA(nullptr, record(first), &size);
        ASSERT_NE(handle, nullptr);
        // Set by the walker just before its call. The main thread waits for it, so the close does
        // not regularly come before the walk has even begun.
        std::atomic<bool> started { false };
        std::thread walker([&] {
            std::vector<std::uint64_t> block = blockOf(4096);
            for (;;) {
                plat::DWORD blockSize = 4096;
                // The block is used again for each entry. A fetch fills it from the start, so the
                // size has to be written back into the first word before the next call.
                std::memcpy(block.data(), &blockSize, sizeof blockSize);
                started = true;
                // A closed handle and the end of the entries both give false, so the thread ends
                // whichever comes first and the join below cannot wait forever.
                if (!plat::FindNextUrlCacheEntryA(handle, record(block), &blockSize))
                    break;
                // Compares the 17 characters that all the addresses share. Reading the text also
                // touches the record, so damage done by the close in the other thread has a chance
                // to show.
                EXPECT_EQ(std::strncmp(record(block)->lpszSourceUrlName, "http://127.0.0.1/", 17), 0);
            }
        });
        while (!started)
            std::this_thread::yield();
        EXPECT_TRUE(plat::FindCloseUrlCache(handle));
        // The thread uses the handle and the flag of this round by reference, so it must have
        // ended before they go out of scope. Joining also makes sure that the check below runs
        // with no call still in progress.
        walker.join();
        plat::DWORD after = 4096;
        std::vector<std::uint64_t> block = blockOf(after);
        EXPECT_FALSE(plat::FindNextUrlCacheEntryA(handle, record(block), &after));
        // The error must name the handle, not the end of the entries. That holds however far the
        // walker got before the close.
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_HANDLE);
    }
}

// A process whose `main` installed no store reads no home at all, not even
// the one its environment names: nothing is listed and nothing deleted.
TEST(UrlCacheApi, WithoutAnInstalledStoreNothingIsListedOrDeleted)
{
    // Null takes the place of the store. The calls below must then answer as for an empty store
    // instead of failing in some other way or opening one by themselves.
    const auto previous = uc::installUrlCacheStore(nullptr);
    plat::DWORD size = 0;
    EXPECT_EQ(plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_FALSE(plat::DeleteUrlCacheEntry("http://a.test/x"));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
    const plat::LISTED_URL_CACHE_ENTRY row { "http://a.test/x", "/cache/x", nullptr };
    // Deleting listed rows gives one outcome per row. With no store the row is still answered, as
    // not found, so the caller can match answers to rows by position.
    const auto answers = plat::DeleteListedUrlCacheEntries(std::span(&row, 1));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], uc::DeleteOutcome::NotFound);
    uc::installUrlCacheStore(previous);
}
