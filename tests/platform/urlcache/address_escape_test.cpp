/*
 * Checks escapeAddress and unescapeAddress as a pair: the stored bytes in a table must turn into
 * the shown text and back, and a second test lists text that the way back must refuse. Valid UTF-8
 * passes unchanged, while NUL, bytes that form no valid UTF-8 and the backslash itself are
 * escaped.
 */
#include <urlcache/source/address_escape.h>

#include <gtest/gtest.h>

using quillet::urlcache::escapeAddress;
using quillet::urlcache::unescapeAddress;

namespace {

TEST(AddressEscape, ShowsWhatCannotBeShownAndTurnsBackIntoTheSameBytes)
{
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        { "Cookie:sid@127.0.0.1/", "Cookie:sid@127.0.0.1/" },
        { "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xAA \xEF\xBF\xBD",
            "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xAA \xEF\xBF\xBD" },
        { std::string("a\0b", 3), "a\\x00b" },
        { "\xFF", "\\xFF" },
        { "a\\b", "a\\\\b" },
        { "\\x00", "\\\\x00" },
        { "\xC3", "\\xC3" }, // a sequence cut short
        { "\xC0\xAF", "\\xC0\\xAF" }, // an overlong '/'
        { "\xED\xA0\x80", "\\xED\\xA0\\x80" }, // a surrogate
        { "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80" }, // past U+10FFFF
        { "\xE2\x82", "\\xE2\\x82" },
        { "", "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(escapeAddress(c.stored), c.shown);
        EXPECT_EQ(unescapeAddress(c.shown), c.stored) << c.shown;
    }
}

TEST(AddressEscape, OnlyTheListedSpellingNamesBytes)
{
    // One address has one spelling. "\x41" is refused because 'A' is shown plain, "\xC3\xA9"
    // because the two bytes form a valid character, and "\xfF" because hex digits are upper case.
    for (const char *shown : { "\\", "a\\", "\\x", "\\x0", "\\xfF", "\\q", "\\x41", "\\xC3\\xA9", "a\\x0g" })
        EXPECT_EQ(unescapeAddress(shown), std::nullopt) << shown;
}

} // namespace
