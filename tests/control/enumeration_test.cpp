// GetCacheURLList over fixture stores: filtering by the type mask, the count,
// the end of the walk, and what a handler may and may not change.

#include <fixture_store.h>
#include <scoped_environment.h>

#include "nimbrel.h"
#include <quillet/nimbrel.h>

#include <quillet/com/event_sink.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace quillet;
using quillet::test_support::entry;
using quillet::test_support::FixtureStore;

namespace {

using Row = std::array<std::u16string, 7>;

// A control with a sink that records every ItemFound.
class ListingHost {
public:
    ListingHost()
        : m_control(nimbrel::Nimbrel::create())
    {
        // The sink captures `this`, which is why the host cannot be copied. A failed ASSERT here
        // leaves only the handler, not the test, so the row is then missing from `rows`.
        m_sink = com::makeEventSink([this](com::DispId id, std::span<com::Variant> args) {
            ASSERT_EQ(id, nimbrel::DISPID_ItemFound);
            ASSERT_EQ(args.size(), 7u);
            Row row;
            for (std::size_t i = 0; i < 7; ++i) {
                ASSERT_EQ(args[i].type(), com::VarType::StringRef);
                // Copied before the edit below, so `rows` holds the text as delivered even when
                // the handler overwrites the argument.
                row[i] = args[i].text();
                if (m_editTexts)
                    *args[i].stringRef() = u"changed by the handler";
            }
            rows.push_back(row);
        });
        m_control->SetEventSink(m_sink.get());
    }
    // The control is released in the body, before the members are destroyed, so m_sink still holds
    // its reference while the control goes away.
    ~ListingHost() { m_control->Release(); }
    ListingHost(const ListingHost &) = delete;
    ListingHost &operator=(const ListingHost &) = delete;

    nimbrel::Nimbrel &control() { return *m_control; }
    void editTexts() { m_editTexts = true; }
    std::vector<std::u16string> addresses() const
    {
        std::vector<std::u16string> out;
        for (const Row &r : rows)
            out.push_back(r[nimbrel::ArgInetAddress]);
        return out;
    }

    std::vector<Row> rows;

private:
    nimbrel::Nimbrel *m_control;
    com::ComPtr<com::IDispatch> m_sink;
    bool m_editTexts = false;
};

// Sticky, cookie and history entries also carry the plain bit 0x1, while edited, offline, online
// and sparse ones do not. This shows whether an entry is listed for its own bit or for the plain
// one.
std::vector<urlcache::CacheEntry> mixedStore()
{
    return {
        entry("http://a/normal", 0x1),
        entry("http://a/sticky", 0x1 | 0x4),
        entry("http://a/edited", 0x8),
        entry("http://a/offline", 0x10),
        entry("http://a/online", 0x20),
        entry("http://a/sparse", 0x10000),
        entry("Cookie:id@a/", 0x100001),
        entry("Visited: http://a/", 0x200001),
    };
}

TEST(GetCacheURLList, AnEmptyStoreRaisesNothingAndCountsZero)
{
    FixtureStore store;
    ListingHost host;
    EXPECT_EQ(host.control().GetCacheURLList(), 0);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(host.control().NumCacheEntries(), 0);
}

TEST(GetCacheURLList, ListsTheEntriesThatShareABitWithTheMask)
{
    FixtureStore store(mixedStore());
    const com::VariantBool T = com::VARIANT_TRUE;
    // An entry is listed when its type and the mask have a bit in common. The default mask
    // 0x300035 shares nothing with 0x8 or 0x10000, so the edited and sparse entries are left out.
    // All seven properties give 0x31003C, which lacks 0x1: "normal" drops out, but "sticky" (0x5)
    // stays through 0x4. The expected lists are in store order, which the comparison checks too.
    const struct {
        const char *name;
        nimbrel::TypeSelection selection;
        std::vector<std::u16string> listed;
    } cases[] = {
        { "no property: default filter", {},
            { u"http://a/normal", u"http://a/sticky", u"http://a/offline", u"http://a/online", u"Cookie:id@a/",
                u"Visited: http://a/" } },
        { "all seven: plain NORMAL entries drop out", { T, T, T, T, T, T, T },
            { u"http://a/sticky", u"http://a/edited", u"http://a/offline", u"http://a/online", u"http://a/sparse",
                u"Cookie:id@a/", u"Visited: http://a/" } },
        { "only VisitedHistory", { .visitedHistory = T }, { u"Visited: http://a/" } },
        { "only Cookies", { .cookies = T }, { u"Cookie:id@a/" } },
        { "only SparseEntry", { .sparseEntry = T }, { u"http://a/sparse" } },
    };
    for (const auto &c : cases) {
        // A new host for each case, so neither rows nor properties carry over from the one before.
        ListingHost host;
        host.control().properties() = c.selection;
        const std::int32_t count = host.control().GetCacheURLList();
        EXPECT_EQ(host.addresses(), c.listed) << c.name;
        EXPECT_EQ(count, static_cast<std::int32_t>(c.listed.size())) << c.name;
        EXPECT_EQ(host.control().NumCacheEntries(), count) << c.name;
    }
}

TEST(GetCacheURLList, DeliversTheSevenTextsOfEachEntry)
{
    urlcache::CacheEntry e = entry("http://a/x.png", 0x1, "/home/u/.cache/x_0");
    e.size = 3000000000ULL;
    // The second entry has no address and no file, yet it must still raise an event and count.
    FixtureStore store({ e, entry("", 0x1, "") });
    ListingHost host;
    ASSERT_EQ(host.control().GetCacheURLList(), 2);
    // The order is local file, address, size and four time texts. The size 3000000000 is shown as
    // a signed 32-bit number, 3000000000 - 4294967296.
    EXPECT_EQ(host.rows[0],
        (Row { u"/home/u/.cache/x_0", u"http://a/x.png", u"-1294967296", u"None", u"None", u"None", u"None" }));
    EXPECT_EQ(host.rows[1], (Row { u"", u"", u"0", u"None", u"None", u"None", u"None" }));
}

TEST(GetCacheURLList, AHandlerThatEditsItsTextsChangesNothingElse)
{
    FixtureStore store({ entry("http://a/1", 1, "/f1"), entry("http://a/2", 1, "/f2") });
    ListingHost host;
    host.editTexts();
    ASSERT_EQ(host.control().GetCacheURLList(), 2);
    // The first event's handler wrote through its string references. The second event and the
    // store's own record must still have their original texts.
    EXPECT_EQ(host.rows[1][nimbrel::ArgName], u"/f2");
    EXPECT_EQ(host.rows[1][nimbrel::ArgInetAddress], u"http://a/2");
    EXPECT_EQ(store.source().entries()[0].url, "http://a/1");
}

TEST(GetCacheURLList, TheMaskIsFixedWhenTheWalkStarts)
{
    FixtureStore store({ entry("Cookie:a@x/", 0x100001), entry("Visited: http://x/", 0x200001) });
    ListingHost host;
    host.control().properties().cookies = com::VARIANT_TRUE;
    // This sink takes the place of the host's recording one. It turns on visitedHistory during the
    // first event; had the walk read the properties again, the history entry would be listed and
    // the count would be 2.
    auto sink = com::makeEventSink([&](com::DispId, std::span<com::Variant>) {
        host.control().properties().visitedHistory = com::VARIANT_TRUE; // too late for this walk
        host.rows.push_back({});
    });
    host.control().SetEventSink(sink.get());
    EXPECT_EQ(host.control().GetCacheURLList(), 1);
}

// The system's functions, except that the fetch after `g_fetchesBeforeFailure`
// successful FindNext fetches fails, as for an entry that grew after its probe.
int g_fetchesBeforeFailure = 0;

plat::BOOL failingFindNext(plat::HANDLE handle, plat::INTERNET_CACHE_ENTRY_INFOA *block, plat::DWORD *size)
{
    // A null block is a size probe and passes without being counted. The counter is compared
    // before it is lowered: starting at 1, the first fetch sees 1 and goes through, the second
    // sees 0 and fails, and later ones see negative numbers and fail as well.
    if (block != nullptr && g_fetchesBeforeFailure-- <= 0)
        return plat::FALSE;
    return plat::FindNextUrlCacheEntryA(handle, block, size);
}

TEST(GetCacheURLList, TheWalkEndsAtTheFirstFailedFetch)
{
    FixtureStore store(
        { entry("http://a/1", 1), entry("http://a/2", 1), entry("http://a/3", 1), entry("http://a/4", 1) });
    nimbrel::UrlCacheFunctions failing;
    // Only findNext is replaced; the other functions keep their defaults, so the first entry comes
    // from the fixture store.
    failing.findNext = &failingFindNext;
    ListingHost host;
    host.control().useUrlCacheFunctions(failing);
    // The counter is global and used up by a walk, so it must be set before each one. The first
    // entry comes from findFirst and the second from the one allowed fetch, which makes two.
    g_fetchesBeforeFailure = 1;
    EXPECT_EQ(host.control().GetCacheURLList(), 2);
    EXPECT_EQ(host.addresses(), (std::vector<std::u16string> { u"http://a/1", u"http://a/2" }));
    EXPECT_EQ(host.control().NumCacheEntries(), 2);
}

// A store of one record whose texts are null, whose size needs more than 31
// bits and whose time stamps do not convert to calendar fields.
plat::HANDLE oddRecordFindFirst(const char *, plat::INTERNET_CACHE_ENTRY_INFOA *block, plat::DWORD *size)
{
    // A call without a block asks for the size needed: it reports it with
    // ERROR_INSUFFICIENT_BUFFER and no handle, as the system function does for a buffer that is
    // too small.
    if (block == nullptr) {
        *size = sizeof(plat::INTERNET_CACHE_ENTRY_INFOA);
        plat::SetLastError(plat::ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    // Zeroed, so the text pointers are null and the time stamps not set below are 0.
    plat::INTERNET_CACHE_ENTRY_INFOA record {};
    record.dwStructSize = sizeof record;
    record.CacheEntryType = plat::NORMAL_CACHE_ENTRY;
    // The low half alone reads as -2147483648. The high half is non-zero to show that it does not
    // affect the text.
    record.dwSizeLow = 0x80000000u;
    record.dwSizeHigh = 7;
    record.ExpireTime = plat::makeFileTime(~0ULL);
    record.LastModifiedTime = plat::makeFileTime(0x8000000000000000ULL);
    std::memcpy(block, &record, sizeof record);
    // Any non-null value serves as the handle, since the functions paired with this one never look
    // at it.
    return reinterpret_cast<plat::HANDLE>(1);
}

plat::BOOL noMoreEntries(plat::HANDLE, plat::INTERNET_CACHE_ENTRY_INFOA *, plat::DWORD *)
{
    plat::SetLastError(plat::ERROR_NO_MORE_ITEMS);
    return plat::FALSE;
}

// The made-up handle must not reach the system's close function, so the test installs this one
// with the other two.
plat::BOOL closeNothing(plat::HANDLE)
{
    return plat::TRUE;
}

TEST(GetCacheURLList, ARecordWithNullTextsAndOddFieldsStillGivesSevenTexts)
{
    // The zone matters for the last-accessed stamp, which is 0: at UTC it reads "None", but behind
    // UTC it would show today's date.
    test_support::ScopedEnvironment tz("TZ", "UTC0");
    nimbrel::UrlCacheFunctions odd;
    odd.findFirst = &oddRecordFindFirst;
    odd.findNext = &noMoreEntries;
    odd.findClose = &closeNothing;
    ListingHost host;
    host.control().useUrlCacheFunctions(odd);
    ASSERT_EQ(host.control().GetCacheURLList(), 1);
    const Row &row = host.rows[0];
    EXPECT_EQ(row[nimbrel::ArgName], u"");
    EXPECT_EQ(row[nimbrel::ArgInetAddress], u"");
    EXPECT_EQ(row[nimbrel::ArgSize], u"-2147483648");
    // Stamps that do not convert show the present date at midnight.
    plat::SYSTEMTIME today {};
    plat::GetLocalTime(&today);
    const std::string date = plat::formatDateGeneral(plat::userTimeLocale(), today, "MM/dd/yyyy");
    const std::u16string prefix(date.begin(), date.end());
    // Nine more characters cover " 12:00:00", so the comparison stops before the locale's AM text.
    EXPECT_EQ(row[nimbrel::ArgExpires].substr(0, prefix.size() + 9), prefix + u" 12:00:00");
    EXPECT_EQ(row[nimbrel::ArgLastModified].substr(0, prefix.size() + 9), prefix + u" 12:00:00");
    EXPECT_EQ(row[nimbrel::ArgLastAccessed], u"None");
}

TEST(NumCacheEntries, KeepsTheLastCountUntilTheNextWalk)
{
    FixtureStore store({ entry("http://a/1", 1), entry("http://a/2", 1) });
    ListingHost host;
    EXPECT_EQ(host.control().NumCacheEntries(), 0);
    ASSERT_EQ(host.control().GetCacheURLList(), 2);
    // Deleting an entry does not touch the stored count, which stays at 2 although one entry is
    // left; the next walk sets it to 1.
    host.control().DeleteCacheEntry(u"http://a/1");
    EXPECT_EQ(host.control().NumCacheEntries(), 2);
    EXPECT_EQ(host.control().GetCacheURLList(), 1);
    EXPECT_EQ(host.control().NumCacheEntries(), 1);
}

} // namespace
