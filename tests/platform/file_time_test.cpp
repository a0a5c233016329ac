// Conversions between FILETIME values, local time and calendar fields.

#include <file_times.h>
#include <scoped_environment.h>

#include <wintime/file_time.h>

#include <gtest/gtest.h>

using quillet::test_support::fileTimeUtc;
using quillet::test_support::ScopedEnvironment;

namespace {

// Checks the conversions against tables of known values: a tick count becomes calendar fields,
// calendar fields become a tick count, and a UTC count becomes a local one. The tables are walked
// in loops that name the failing row. The local cases set TZ before they convert, so the result
// depends on the zone in the row and not on the machine. Counts with the top bit set mark where
// the calendar conversion must refuse.
struct CalendarCase {
    const char *name;
    std::uint64_t value;
    plat::SYSTEMTIME expected;
};

TEST(FileTimeToSystemTime, SplitsValuesIntoCalendarFields)
{
    // The day of the week comes third, before the day, with Monday as 1. The Unix epoch lies
    // 134774 days after Monday 1601-01-01, and 134774 mod 7 is 3, which gives Thursday, 4. Ticks
    // are 100 ns and fractions are cut, not rounded: 12345678 ticks are 1.2345678 s, so second 1
    // and millisecond 234.
    const CalendarCase cases[] = {
        { "epoch of the count", 0, { 1601, 1, 1, 1, 0, 0, 0, 0 } }, // a Monday
        { "unix epoch", 116444736000000000ULL, { 1970, 1, 4, 1, 0, 0, 0, 0 } }, // a Thursday
        { "a date in 2000", 126017856000000000ULL + 12345678ULL, { 2000, 5, 3, 3, 0, 0, 1, 234 } },
        { "last tick of 2003", 127173887999999999ULL, { 2003, 12, 3, 31, 23, 59, 59, 999 } },
        { "largest accepted", 0x7FFFFFFFFFFFFFFFULL, { 30828, 9, 4, 14, 2, 48, 5, 477 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const plat::FILETIME ft = plat::makeFileTime(c.value);
        plat::SYSTEMTIME st {};
        ASSERT_TRUE(plat::FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.expected.wYear);
        EXPECT_EQ(st.wMonth, c.expected.wMonth);
        EXPECT_EQ(st.wDay, c.expected.wDay);
        EXPECT_EQ(st.wDayOfWeek, c.expected.wDayOfWeek);
        EXPECT_EQ(st.wHour, c.expected.wHour);
        EXPECT_EQ(st.wMinute, c.expected.wMinute);
        EXPECT_EQ(st.wSecond, c.expected.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.expected.wMilliseconds);
    }
}

TEST(FileTimeToSystemTime, RejectsValuesThatStandForInstantsBefore1601)
{
    // One above the largest accepted value; on refusal the output must keep its zeros.
    const plat::FILETIME ft = plat::makeFileTime(0x8000000000000000ULL);
    plat::SYSTEMTIME st {};
    EXPECT_FALSE(plat::FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, 0);
}

TEST(SystemTimeToFileTime, IsTheInverseAndRejectsImpossibleDates)
{
    EXPECT_EQ(fileTimeUtc(2004, 5, 15, 20, 23, 45), 127291262250000000ULL);
    // Each row breaks one limit: 29 February outside a leap year, a year before 1601, month 13 and
    // hour 24.
    const plat::SYSTEMTIME bad[] = {
        { 2003, 2, 0, 29, 0, 0, 0, 0 },
        { 1600, 12, 0, 31, 0, 0, 0, 0 },
        { 2004, 13, 0, 1, 0, 0, 0, 0 },
        { 2004, 1, 0, 1, 24, 0, 0, 0 },
    };
    for (const auto &st : bad) {
        plat::FILETIME ft {};
        EXPECT_FALSE(plat::SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
}

struct LocalCase {
    const char *zone;
    std::uint64_t utc;
    std::int64_t expectedOffsetSeconds;
};

TEST(FileTimeToLocalFileTime, AddsTheZoneOffsetInForceAtThatInstant)
{
    const LocalCase cases[] = {
        { "UTC0", fileTimeUtc(2004, 5, 15, 12), 0 },
        { "CET-1CEST,M3.5.0,M10.5.0/3", fileTimeUtc(2004, 1, 15, 12), 3600 }, // winter
        { "CET-1CEST,M3.5.0,M10.5.0/3", fileTimeUtc(2004, 7, 15, 12), 7200 }, // summer time
        { "EST5EDT,M3.2.0,M11.1.0", fileTimeUtc(2004, 1, 15, 12), -5 * 3600 },
        { "EST5EDT,M3.2.0,M11.1.0", fileTimeUtc(2004, 7, 15, 12), -4 * 3600 },
        { "<+0530>-5:30", fileTimeUtc(2004, 7, 15, 12), 19800 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedEnvironment tz("TZ", c.zone);
        const plat::FILETIME utc = plat::makeFileTime(c.utc);
        plat::FILETIME local {};
        ASSERT_TRUE(plat::FileTimeToLocalFileTime(&utc, &local));
        // The unsigned difference wraps for zones behind UTC, and the cast turns it back into a
        // negative number: EST gives -18000 s, or -180000000000 ticks.
        EXPECT_EQ(static_cast<std::int64_t>(plat::fileTimeValue(local) - c.utc), c.expectedOffsetSeconds * 10000000);
    }
}

TEST(FileTimeToLocalFileTime, ZeroBehindUtcLiesBefore1601AndFailsCalendarConversion)
{
    ScopedEnvironment tz("TZ", "<-05>5");
    const plat::FILETIME zero { 0, 0 };
    plat::FILETIME local {};
    // The shift itself succeeds: zero less five hours wraps to a count with its top bit set, which
    // only the calendar conversion refuses.
    ASSERT_TRUE(plat::FileTimeToLocalFileTime(&zero, &local));
    plat::SYSTEMTIME st {};
    EXPECT_FALSE(plat::FileTimeToSystemTime(&local, &st));
}

} // namespace
