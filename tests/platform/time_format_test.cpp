// Writing times and dates through pictures.

#include <wintime/time_format.h>

#include <gtest/gtest.h>

namespace {

// The designators are set by hand so that the expected texts rest on these two values and not on
// what the C locale supplies.
plat::TimeLocale englishLike()
{
    plat::TimeLocale locale = plat::TimeLocale::fromLocale("C");
    locale.amDesignator = "AM";
    locale.pmDesignator = "PM";
    return locale;
}

// The fields follow the order of SYSTEMTIME: year, month, weekday, day, hour, minute, second,
// milliseconds. Thus { 2004, 5, 6, 15, 20, 23, 45, 0 } is 15 May 2004, a Saturday, at 20:23:45;
// the weekday counts from Sunday as 0.
struct PictureCase {
    plat::SYSTEMTIME fields;
    const char *picture;
    const char *expected;
};

TEST(FormatTime, WritesEachPictureElement)
{
    const plat::TimeLocale locale = englishLike();
    // In 12-hour form 20 becomes 08 PM, while hours 0 and 12 are both written as 12, with AM and
    // PM. A doubled letter pads to two digits, a single t gives just the first letter of the
    // designator, and quoted text is copied, with two quotes inside it standing for one. The
    // all-zero record passes because a time does not look at the date fields.
    const PictureCase cases[] = {
        { { 2004, 5, 6, 15, 20, 23, 45, 0 }, "hh:mm:ss tt", "08:23:45 PM" },
        { { 2004, 1, 4, 1, 0, 0, 5, 0 }, "hh:mm:ss tt", "12:00:05 AM" },
        { { 2004, 1, 4, 1, 12, 0, 0, 0 }, "hh:mm:ss tt", "12:00:00 PM" },
        { { 2003, 12, 3, 31, 23, 59, 59, 0 }, "hh:mm:ss tt", "11:59:59 PM" },
        { { 0, 0, 0, 0, 0, 0, 0, 0 }, "hh:mm:ss tt", "12:00:00 AM" },
        { { 2004, 5, 6, 15, 9, 5, 7, 0 }, "h:m:s t", "9:5:7 A" },
        { { 2004, 5, 6, 15, 21, 5, 7, 0 }, "HH'h'mm 'o''clock'", "21h05 o'clock" },
    };
    for (const auto &c : cases) {
        std::string out;
        ASSERT_TRUE(plat::formatTime(locale, c.fields, c.picture, out)) << c.picture;
        EXPECT_EQ(out, c.expected) << c.picture;
    }
}

TEST(FormatTime, UsesTheLocaleDesignatorAndRejectsFieldsOutOfRange)
{
    plat::TimeLocale locale = englishLike();
    locale.pmDesignator = "nachm.";
    std::string out;
    ASSERT_TRUE(plat::formatTime(locale, { 2004, 5, 6, 15, 20, 23, 45, 0 }, "hh:mm:ss tt", out));
    EXPECT_EQ(out, "08:23:45 nachm.");
    EXPECT_FALSE(plat::formatTime(locale, { 2004, 5, 6, 15, 24, 0, 0, 0 }, "hh", out));
    // The minute is out of range although the picture asks only for the hour: the time fields are
    // checked, not just those that get written.
    EXPECT_FALSE(plat::formatTime(locale, { 2004, 5, 6, 15, 0, 60, 0, 0 }, "hh", out));
}

TEST(FormatDate, WritesEachPictureElementAndRejectsImpossibleDates)
{
    const plat::TimeLocale locale = englishLike();
    const PictureCase cases[] = {
        { { 2004, 5, 6, 15, 0, 0, 0, 0 }, "MM/dd/yyyy", "05/15/2004" },
        { { 2003, 12, 3, 31, 0, 0, 0, 0 }, "MM/dd/yyyy", "12/31/2003" },
        { { 1601, 1, 1, 1, 0, 0, 0, 0 }, "M/d/yy", "1/1/01" },
        { { 2004, 5, 0, 16, 0, 0, 0, 0 }, "dddd, MMMM d", "Sunday, May 16" }, // weekday from the date itself
        { { 2004, 5, 6, 15, 0, 0, 0, 0 }, "ddd MMM", "Sat May" },
    };
    for (const auto &c : cases) {
        std::string out;
        ASSERT_TRUE(plat::formatDate(locale, c.fields, c.picture, out)) << c.picture;
        EXPECT_EQ(out, c.expected) << c.picture;
    }
    std::string out;
    EXPECT_FALSE(plat::formatDate(locale, { 0, 0, 0, 0, 0, 0, 0, 0 }, "MM/dd/yyyy", out));
    // 2003 is not a leap year, so 29 February must fail. A check against a fixed limit of 31, or
    // of 29 for February, would let it through.
    EXPECT_FALSE(plat::formatDate(locale, { 2003, 2, 0, 29, 0, 0, 0, 0 }, "MM/dd/yyyy", out));
}

TEST(FormatDateGeneral, TakesTheSlashForTheLocaleSeparator)
{
    plat::TimeLocale locale = englishLike();
    locale.dateSeparator = ".";
    // The slash in a picture stands for the separator of the locale and is not copied as a
    // character, so the same picture gives dots here.
    EXPECT_EQ(plat::formatDateGeneral(locale, { 2004, 5, 6, 15, 0, 0, 0, 0 }, "MM/dd/yyyy"), "05.15.2004");
}

TEST(GetTimeFormatA, ReportsCountsAndFailuresLikeThePlatformFunction)
{
    const plat::SYSTEMTIME noon { 2004, 5, 6, 15, 12, 0, 0, 0 };
    char buffer[255];
    const int n = plat::GetTimeFormatA(plat::LOCALE_USER_DEFAULT, 0, &noon, "HH:mm", buffer, 255);
    EXPECT_EQ(n, 6); // five characters and the NUL
    EXPECT_STREQ(buffer, "12:00");
    // A null buffer of length 0 only asks for the size. The answer counts the NUL as a successful
    // write does, so it can be used directly as the size to allocate.
    EXPECT_EQ(plat::GetTimeFormatA(0, 0, &noon, "HH:mm", nullptr, 0), 6);
    // Three characters cannot hold the six needed. The result is 0, not a shortened text.
    EXPECT_EQ(plat::GetTimeFormatA(0, 0, &noon, "HH:mm", buffer, 3), 0);
    const plat::SYSTEMTIME bad { 2004, 5, 6, 15, 25, 0, 0, 0 };
    EXPECT_EQ(plat::GetTimeFormatA(0, 0, &bad, "HH:mm", buffer, 255), 0);
    // Hour 25 spoils the time but not the date, so the same record gives a year: four digits and
    // the NUL make 5. The zero record below is the other way round, as it has no valid month or
    // day.
    EXPECT_EQ(plat::GetDateFormatA(0, 0, &bad, "yyyy", buffer, 255), 5);
    const plat::SYSTEMTIME zero {};
    EXPECT_EQ(plat::GetDateFormatA(0, 0, &zero, "yyyy", buffer, 255), 0);
}

} // namespace
