// The control's conversions: the type mask, time stamp texts, size texts and
// 8-bit texts.

#include <file_times.h>
#include <scoped_environment.h>

#include "copy_ansi_string.h"
#include "format_file_time.h"
#include "size_text.h"
#include "type_mask.h"

#include <ansi/ansi_code_page.h>
#include <urlcache/api/url_cache_api.h>
#include <wintime/time_format.h>

#include <gtest/gtest.h>

using namespace quillet::nimbrel;
using quillet::test_support::fileTimeUtc;
using quillet::test_support::ScopedEnvironment;

namespace {

constexpr quillet::com::VariantBool T = quillet::com::VARIANT_TRUE;

// Each true property adds its own bit: 0x4, 0x8, 0x10, 0x20, 0x10000, 0x100000 and 0x200000
// together make 0x31003C. With none set the mask is 0x300035, which has the plain bit 0x1 but
// lacks 0x8 (edited) and 0x10000 (sparse). The last case uses 0x100, whose low byte is zero, so a
// check of one byte would miss it.
TEST(GetTypeMask, OneFlagPerTruePropertyElseTheDefaultFilter)
{
    const struct {
        const char *name;
        TypeSelection selection;
        std::uint32_t mask;
    } cases[] = {
        { "none", {}, 0x300035 },
        { "all seven", { T, T, T, T, T, T, T }, 0x31003C },
        { "EditedEntry", { .editedEntry = T }, 0x8 },
        { "OfflineEntry", { .offlineEntry = T }, 0x10 },
        { "OnlineEntry", { .onlineEntry = T }, 0x20 },
        { "StickyEntry", { .stickyEntry = T }, 0x4 },
        { "SparseEntry", { .sparseEntry = T }, 0x10000 },
        { "Cookies", { .cookies = T }, 0x100000 },
        { "VisitedHistory", { .visitedHistory = T }, 0x200000 },
        { "any non-zero value is True", { .cookies = 1, .visitedHistory = 0x100 }, 0x300000 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetTypeMask(c.selection), c.mask) << c.name;

    // The plain NORMAL bit belongs to the default filter only.
    EXPECT_NE(GetTypeMask({}) & plat::NORMAL_CACHE_ENTRY, 0u);
    EXPECT_EQ(GetTypeMask({ T, T, T, T, T, T, T }) & plat::NORMAL_CACHE_ENTRY, 0u);
}

// Widens byte by byte, which is right only for ASCII; the locale's date and AM/PM texts must
// therefore be ASCII here.
std::u16string u16(const std::string &ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The date depends on the TZ in force at the call, so call it while the test's ScopedEnvironment
// is alive.
std::u16string presentDate()
{
    plat::SYSTEMTIME today {};
    plat::GetLocalTime(&today);
    return u16(plat::formatDateGeneral(plat::userTimeLocale(), today, "MM/dd/yyyy"));
}

TEST(FormatFileTime, WritesLocalDateAndTwelveHourTime)
{
    const std::u16string am = u16(plat::userTimeLocale().amDesignator);
    const std::u16string pm = u16(plat::userTimeLocale().pmDesignator);
    // POSIX zone texts give the offset to add to local time to reach UTC, so "<+0530>-5:30" is
    // ahead of UTC: 20:23 plus 5:30 is 01:53 the next day. In the EST5EDT cases 03:00 UTC becomes
    // 23:00 in July (four hours back) and 22:00 in January (five). Hour 0 is written as 12. The
    // 1601 rule looks at the local year, so the last second of 1601 reads "None" and the next one
    // is a date.
    const struct {
        const char *zone;
        std::uint64_t utc;
        std::u16string expected;
    } cases[] = {
        { "UTC0", fileTimeUtc(2004, 5, 15, 20, 23, 45), u"05/15/2004 08:23:45 " + pm },
        { "UTC0", fileTimeUtc(2003, 12, 31, 23, 59, 59), u"12/31/2003 11:59:59 " + pm },
        { "UTC0", fileTimeUtc(2004, 1, 1, 0, 0, 5), u"01/01/2004 12:00:05 " + am },
        // Local time ahead of UTC moves the stamp into the next day.
        { "<+0530>-5:30", fileTimeUtc(2004, 5, 15, 20, 23, 45), u"05/16/2004 01:53:45 " + am },
        // Behind UTC, with daylight saving in force in July.
        { "EST5EDT,M3.2.0,M11.1.0", fileTimeUtc(2004, 7, 1, 3, 0, 0), u"06/30/2004 11:00:00 " + pm },
        { "EST5EDT,M3.2.0,M11.1.0", fileTimeUtc(2004, 1, 1, 3, 0, 0), u"12/31/2003 10:00:00 " + pm },
        // A stamp in 1601 after conversion reads "None".
        { "UTC0", 0, u"None" },
        { "<+01>-1", 0, u"None" },
        { "UTC0", fileTimeUtc(1601, 12, 31, 23, 59, 59), u"None" },
        { "UTC0", fileTimeUtc(1602, 1, 1), u"01/01/1602 12:00:00 " + am },
    };
    for (const auto &c : cases) {
        ScopedEnvironment tz("TZ", c.zone);
        EXPECT_EQ(FormatFileTime(plat::makeFileTime(c.utc)), c.expected) << c.zone << " " << c.utc;
    }
}

// Five hours behind UTC, stamp 0 falls before the start of 1601, where a FILETIME cannot go. The
// expected text is then today's date at midnight, not the "None" that the same stamp gives at or
// ahead of UTC.
TEST(FormatFileTime, ZeroBehindUtcFailsCalendarConversionAndShowsTodayAtMidnight)
{
    ScopedEnvironment tz("TZ", "<-05>5");
    const std::u16string am = u16(plat::userTimeLocale().amDesignator);
    EXPECT_EQ(FormatFileTime(plat::FILETIME { 0, 0 }), presentDate() + u" 12:00:00 " + am);
}

TEST(SizeText, ReadsTheLowHalfAsSignedDecimal)
{
    // From 2147483648 on, the text is the low 32 bits minus 4294967296: 3000000000 becomes
    // -1294967296. Exactly 4294967296 has a low half of 0 and reads "0".
    const struct {
        std::uint64_t size;
        std::u16string text;
    } cases[] = {
        { 0, u"0" },
        { 2147483647, u"2147483647" },
        { 2147483648ULL, u"-2147483648" },
        { 3000000000ULL, u"-1294967296" },
        { 4294967296ULL, u"0" },
        { 4294967295ULL, u"-1" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(SizeText(static_cast<plat::DWORD>(c.size & 0xFFFFFFFFu)), c.text) << c.size;
}

TEST(CopyAnsiString, DecodesTheCodePageAndTreatsNullAsEmpty)
{
    EXPECT_EQ(CopyAnsiString(nullptr), u"");
    EXPECT_EQ(CopyAnsiString(""), u"");
    EXPECT_EQ(CopyAnsiString("http://a.test/x?q=1"), u"http://a.test/x?q=1");
    if (plat::systemAnsiCodePage().isUtf8()) { // multi-byte characters come out as one character each
        // The literal is split after \xA9 because the following "a" is a hex digit and would be
        // taken into the escape. Two bytes become U+00E9 and three become U+20AC.
        EXPECT_EQ(CopyAnsiString("/home/b\xC3\xA9"
                                 "a/\xE2\x82\xAC"),
            u"/home/b\u00e9a/\u20ac");
    }
}

} // namespace
