/*
 * Checks how an HTTP response head is read: dates, the status line, header lookup, and the expiry
 * that follows from the caching headers. Dates are in seconds since 1970 while response times and
 * expiries are in microseconds, hence the factors of 1000000. Tables drive the date and expiry
 * cases, and single tests cover separators, folded lines and extreme values. Some of them go
 * through timesOf, which takes the raw head and the response time directly.
 */
#include <urlcache/kit/http_response_head.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

using quillet::urlcache::HttpResponseHead;
using quillet::urlcache::parseHttpDate;

namespace {

// 1994-11-06 08:49:37 UTC, the example date of the HTTP standard.
constexpr std::int64_t kExampleDate = 784111777;

struct DateCase {
    const char *name;
    const char *text;
    // Seconds since 1970 in UTC; nullopt where the text must be refused.
    std::optional<std::int64_t> expected;
};

class HttpDateTest : public testing::TestWithParam<DateCase> { };

TEST_P(HttpDateTest, Parses)
{
    EXPECT_EQ(parseHttpDate(GetParam().text), GetParam().expected) << GetParam().text;
}

// A numeric zone is taken off to reach UTC: 09:49:37 +0100 and 03:49:37 -0500 are both 08:49:37.
// Two-digit years land in either century, 94 in 1994 and 26 in 2026. Second 60 counts as 59, but a
// day that does not exist, such as 30 February, is refused and not rolled into March.
INSTANTIATE_TEST_SUITE_P(Forms, HttpDateTest,
    testing::Values(DateCase { "imf_fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", kExampleDate },
        DateCase { "rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", kExampleDate },
        DateCase { "asctime", "Sun Nov  6 08:49:37 1994", kExampleDate },
        DateCase { "lower_case_month", "sun, 06 nov 1994 08:49:37 gmt", kExampleDate },
        DateCase { "numeric_zone", "Sun, 06 Nov 1994 09:49:37 +0100", kExampleDate },
        DateCase { "negative_zone", "Sun, 06 Nov 1994 03:49:37 -0500", kExampleDate },
        DateCase { "two_digit_year_2000s", "Tuesday, 15-Dec-26 03:41:43 GMT", 1797306103 },
        DateCase { "leap_day", "Thu, 29 Feb 2024 00:00:00 GMT", 1709164800 },
        DateCase { "leap_second_clamped", "Sat, 31 Dec 2016 23:59:60 GMT", 1483228799 },
        DateCase { "zero", "0", std::nullopt }, DateCase { "minus_one", "-1", std::nullopt },
        DateCase { "empty", "", std::nullopt },
        DateCase { "no_such_day", "Fri, 30 Feb 2024 00:00:00 GMT", std::nullopt },
        DateCase { "hour_25", "Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt },
        DateCase { "no_month", "Sun, 06 1994 08:49:37 GMT", std::nullopt },
        DateCase { "five_digit_year", "Sun, 06 Nov 19940 08:49:37 GMT", std::nullopt },
        DateCase { "before_1601", "Sun, 06 Nov 1500 08:49:37 GMT", std::nullopt }),
    [](const auto &param) { return std::string(param.param.name); });

TEST(HttpResponseHeadTest, ReadsNulAndCrlfSeparatedHeadsAlike)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs; as a plain C string the head would end after the
    // status line.
    const HttpResponseHead nul("HTTP/1.1 404 Not Found\0content-TYPE: text/html\0X-A: 1\0x-a: 2\0\0"s);
    const HttpResponseHead crlf("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nX-A: 1\r\nx-a: 2\r\n\r\n");
    for (const HttpResponseHead *head : { &nul, &crlf }) {
        EXPECT_EQ(head->statusLine(), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(head->statusCode(), 404);
        EXPECT_EQ(head->header("Content-Type"), "text/html");
        // The names differ in case only, so both lines count as one header and their values are
        // joined in order.
        EXPECT_EQ(head->header("X-A"), "1, 2");
        EXPECT_EQ(head->header("Content-Length"), std::nullopt);
    }
}

TEST(HttpResponseHeadTest, FoldedLineJoinsTheHeaderBeforeIt)
{
    // The last line starts with blanks and so continues Cache-Control; taken as a line of its own,
    // its max-age would be lost.
    const char *raw = "HTTP/1.0 200 OK\nCache-Control: public,\n  max-age=60\n";
    EXPECT_EQ(HttpResponseHead(raw).maxAge(), 60);
    // The one-pass reader agrees (fuzzing found it did not).
    EXPECT_EQ(HttpResponseHead::timesOf(raw, 0).expiry, 60 * 1000000LL);
}

TEST(HttpResponseHeadTest, StatusCodeNeedsThreeDigits)
{
    // 0 stands for no usable code: "2000" is not cut down to 200.
    EXPECT_EQ(HttpResponseHead("HTTP/1.1 2000 Odd\n").statusCode(), 0);
    EXPECT_EQ(HttpResponseHead("garbage").statusCode(), 0);
    EXPECT_EQ(HttpResponseHead("").statusCode(), 0);
}

struct ExpiryCase {
    const char *name;
    const char *headers; // lines after the status line, LF-separated
    // Zero means stale on arrival, while nullopt means the headers say nothing about expiry.
    std::optional<std::int64_t> expectedSecondsAfterResponse;
};

class ExpiryTest : public testing::TestWithParam<ExpiryCase> { };

// The response arrived 10 s after the server's Date, as if the clocks disagreed.
constexpr std::int64_t kResponseTime = (kExampleDate + 10) * 1000000LL;

TEST_P(ExpiryTest, FollowsCacheRules)
{
    const HttpResponseHead head(std::string("HTTP/1.1 200 OK\n") + GetParam().headers);
    const auto expiry = head.expiry(kResponseTime);
    // Without an expiry there is no value to subtract from, so this case ends here.
    if (!GetParam().expectedSecondsAfterResponse) {
        EXPECT_EQ(expiry, std::nullopt);
        return;
    }
    ASSERT_TRUE(expiry.has_value());
    EXPECT_EQ(*expiry - kResponseTime, *GetParam().expectedSecondsAfterResponse * 1000000LL);
}

TEST(ExpiryBoundsTest, ResponseTimeFromADamagedFileIsClamped)
{
    // Found by fuzzing: a response time near the end of int64 plus a long max-age.
    const HttpResponseHead head("HTTP/1.1 200 OK\nCache-Control: max-age=99999999999999\n");
    constexpr std::int64_t kYear9999End = 253402300799LL * 1000000;
    // Both parts are limited before they are added: the response time to the end of year 9999 and
    // the max-age to 100000000000 seconds. The sum then stays well within int64.
    EXPECT_EQ(head.expiry(std::numeric_limits<std::int64_t>::max()), kYear9999End + 100000000000LL * 1000000);
    using namespace std::string_view_literals;
    // "Expires: 0" is no date and so means stale at the response time, which makes the result the
    // lower limit of the clamped response time itself. The sv suffix keeps the NULs in the view.
    EXPECT_EQ(
        HttpResponseHead::timesOf("HTTP/1.1 200 OK\0Expires: 0\0"sv, std::numeric_limits<std::int64_t>::min()).expiry,
        -11644473600LL * 1000000);
}

// With a Date, the lifetime is Expires minus Date, counted from the response: 10:49:37 - 08:49:37
// gives 7200 whatever the 10 s between the clocks. Without one, Expires is taken as it stands: it
// lies 60 s after kExampleDate and the response 10 s after, leaving 50. An Expires before Date
// gives 0, not a negative lifetime. A valid max-age wins over both, while a malformed one is
// passed over, leaving Expires to decide.
INSTANTIATE_TEST_SUITE_P(Rules, ExpiryTest,
    testing::Values(ExpiryCase { "max_age", "Cache-Control: max-age=3600\n", 3600 },
        ExpiryCase { "max_age_wins_over_expires",
            "Date: Sun, 06 Nov 1994 08:49:37 GMT\nExpires: Sun, 06 Nov 1994 08:50:37 GMT\n"
            "Cache-Control: public, MAX-AGE=7200\n",
            7200 },
        ExpiryCase { "quoted_max_age", "Cache-Control: max-age=\"90\"\n", 90 },
        ExpiryCase { "expires_counts_from_date",
            "Date: Sun, 06 Nov 1994 08:49:37 GMT\nExpires: Sun, 06 Nov 1994 10:49:37 GMT\n", 7200 },
        ExpiryCase { "expires_before_date_is_stale",
            "Date: Sun, 06 Nov 1994 08:49:37 GMT\nExpires: Sun, 06 Nov 1994 07:49:37 GMT\n", 0 },
        ExpiryCase { "invalid_expires_is_stale", "Expires: 0\n", 0 },
        ExpiryCase { "malformed_max_age_falls_back_to_expires",
            "Cache-Control: max-age=soon\nDate: Sun, 06 Nov 1994 08:49:37 GMT\n"
            "Expires: Sun, 06 Nov 1994 08:50:37 GMT\n",
            60 },
        ExpiryCase { "expires_without_date_is_absolute", "Expires: Sun, 06 Nov 1994 08:50:37 GMT\n", 50 },
        ExpiryCase { "huge_max_age_is_capped", "Cache-Control: max-age=99999999999999999999999\n", 100000000000 },
        ExpiryCase { "neither", "Cache-Control: no-cache\n", std::nullopt }),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
