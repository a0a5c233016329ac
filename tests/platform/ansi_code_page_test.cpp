// The system 8-bit code page and the string functions over it.

#include <ansi/ansi_code_page.h>
#include <ansi/ansi_string.h>

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, Utf8KeepsEveryCharacter)
{
    const plat::AnsiCodePage utf8("UTF-8");
    // Holds characters of two, three and four bytes; the last needs a surrogate pair in UTF-16, so
    // the round trip covers that as well.
    const std::string bytes = "http://example.test/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80";
    const std::u16string text = utf8.toUtf16(bytes);
    EXPECT_EQ(text, u"http://example.test/caf\u00e9/\u20ac/\U0001F600");
    EXPECT_EQ(utf8.fromUtf16(text), bytes);
}

TEST(AnsiCodePage, SingleByteCodePageMapsEachByteAndReplacesWhatItCannotHold)
{
    const plat::AnsiCodePage latin1("ISO-8859-1");
    ASSERT_FALSE(latin1.isUtf8());
    EXPECT_EQ(latin1.toUtf16("caf\xE9"), u"caf\u00e9");
    // é exists in ISO-8859-1 and becomes the byte E9, while the euro sign does not and becomes a
    // question mark.
    EXPECT_EQ(latin1.fromUtf16(u"caf\u00e9 \u20ac"), "caf\xE9 ?");
    EXPECT_EQ(latin1.fromUtf8("caf\xC3\xA9"), "caf\xE9");
}

TEST(AnsiCodePage, InvalidInputBecomesReplacementCharacters)
{
    const plat::AnsiCodePage utf8("UTF-8");
    // The literal is split because "b" would otherwise be read as part of the hex escape. Only the
    // bad byte is replaced; its neighbours survive.
    EXPECT_EQ(utf8.toUtf16("a\xFF"
                           "b"),
        u"a\uFFFDb");
    const plat::AnsiCodePage unknown("NO-SUCH-CHARSET");
    EXPECT_TRUE(unknown.isUtf8()); // an unknown character set falls back to UTF-8
}

TEST(AnsiString, MeasuresAndCopiesLikeThePlatformFunctions)
{
    EXPECT_EQ(plat::lstrlenA(nullptr), 0);
    EXPECT_EQ(plat::lstrlenA(""), 0);
    EXPECT_EQ(plat::lstrlenA("caf\xC3\xA9"), 5); // bytes, not characters
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(plat::lstrcpyA(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    // A null destination is answered with null instead of being written to.
    EXPECT_EQ(plat::lstrcpyA(nullptr, "abc"), nullptr);
}

} // namespace
