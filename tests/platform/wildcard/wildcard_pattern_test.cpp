#include <wildcard/wildcard_pattern.h>

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace {

struct MatchCase {
    const char16_t *pattern;
    const char16_t *text;
    bool matches;
};

std::ostream &operator<<(std::ostream &out, const MatchCase &c)
{
    return out << '"' << QString::fromUtf16(c.pattern).toStdString() << "\" vs \""
               << QString::fromUtf16(c.text).toStdString() << '"';
}

class WildcardMatch : public testing::TestWithParam<MatchCase> { };

TEST_P(WildcardMatch, WholeTextAgainstWholePattern)
{
    const MatchCase &c = GetParam();
    plat::WildcardPattern pattern;
    ASSERT_EQ(pattern.compile(QStringView(c.pattern)), QString());
    EXPECT_EQ(pattern.matches(QStringView(c.text)), c.matches);
}

// One group per row of the pattern language, then the rules for lists,
// literal brackets, whole-text matching and code-unit comparison.
INSTANTIATE_TEST_SUITE_P(PatternLanguage, WildcardMatch,
    testing::Values(
        // "?" is one character, never none or two.
        MatchCase { u"a?c", u"abc", true }, MatchCase { u"a?c", u"ac", false }, MatchCase { u"a?c", u"abbc", false },
        MatchCase { u"?", u"?", true },
        // "*" is any run, also none, anywhere in the pattern.
        MatchCase { u"a*c", u"ac", true }, MatchCase { u"a*c", u"abbbc", true }, MatchCase { u"a*c", u"abcd", false },
        MatchCase { u"*", u"", true }, MatchCase { u"**", u"", true }, MatchCase { u"*", u"anything at all", true },
        MatchCase { u"*a*b*c", u"xaxbxc", true }, MatchCase { u"*a*b*c", u"xcxbxa", false },
        MatchCase { u"*ab", u"aab", true }, MatchCase { u"a*a", u"a", false },
        MatchCase { u"*cdn*", u"https://static.cdn.example/x.js", true },
        MatchCase { u"*cdn*", u"https://static.example/x.js", false }, MatchCase { u"*a#b*", u"xa7bx", true },
        // "#" is one digit 0-9 and nothing else.
        MatchCase { u"a#b", u"a7b", true }, MatchCase { u"a#b", u"axb", false }, MatchCase { u"##", u"42", true },
        MatchCase { u"#", u"", false }, MatchCase { u"#", u"\u0663", false },
        // A list is one character from it; "!" first negates it.
        MatchCase { u"[abc]", u"b", true }, MatchCase { u"[abc]", u"d", false }, MatchCase { u"[abc]", u"ab", false },
        MatchCase { u"[!abc]", u"d", true }, MatchCase { u"[!abc]", u"a", false }, MatchCase { u"[!abc]", u"", false },
        // Ranges, several in one list, ends included, by code value.
        MatchCase { u"[a-c]", u"c", true }, MatchCase { u"[a-c]", u"d", false }, MatchCase { u"[A-CX-Z]", u"Y", true },
        MatchCase { u"[A-CX-Z]", u"M", false }, MatchCase { u"[a-a]", u"a", true },
        MatchCase { u"[!a-c]", u"b", false }, MatchCase { u"[\u00e0-\u00ff]", u"\u00e9", true },
        MatchCase { u"[a-z]", u"\u00e9", false },
        // "[]" is no character at all.
        MatchCase { u"a[]b", u"ab", true }, MatchCase { u"[]", u"", true }, MatchCase { u"[]", u"x", false },
        MatchCase { u"*[]*", u"", true },
        // Any other character is itself, exact in case.
        MatchCase { u"abc", u"abc", true }, MatchCase { u"abc", u"ABC", false }, MatchCase { u"", u"", true },
        MatchCase { u"", u"a", false },
        // Inside a list: "-" first or last and "!" not first are themselves.
        MatchCase { u"[-a]", u"-", true }, MatchCase { u"[a-]", u"-", true }, MatchCase { u"[a-]", u"b", false },
        MatchCase { u"[!-a]", u"-", false }, MatchCase { u"[!-a]", u"b", true }, MatchCase { u"[a!]", u"!", true },
        MatchCase { u"[!]", u"x", true }, MatchCase { u"[!]", u"", false },
        // Wildcards enclosed in a list are matched literally.
        MatchCase { u"[[]", u"[", true }, MatchCase { u"[?]", u"?", true }, MatchCase { u"[?]", u"x", false },
        MatchCase { u"[*]", u"*", true }, MatchCase { u"[*]", u"ab", false }, MatchCase { u"[#]", u"#", true },
        MatchCase { u"[#]", u"5", false }, MatchCase { u"a[[]b]", u"a[b]", true },
        // "]" and "!" outside a list are themselves; the first "]" closes a list.
        MatchCase { u"]", u"]", true }, MatchCase { u"!x", u"!x", true }, MatchCase { u"[]]", u"]", true },
        MatchCase { u"[a]]", u"a]", true },
        // Whole text against whole pattern.
        MatchCase { u"abc", u"abcd", false }, MatchCase { u"bc", u"abc", false }, MatchCase { u"a*", u"ba", false },
        MatchCase { u"*a", u"ab", false },
        // UTF-16 code units: a character outside the BMP is two of them.
        MatchCase { u"?", u"\u00e9", true }, MatchCase { u"?", u"\U0001F600", false },
        MatchCase { u"??", u"\U0001F600", true }, MatchCase { u"*\U0001F600*", u"x\U0001F600y", true }));

// Case-insensitive searching upper-cases pattern and text alike, so lists
// and ranges written in lower case work as their upper-case forms.
TEST(WildcardPattern, FoldsCaseByUpperCasingBothSides)
{
    struct Case {
        QString pattern;
        QString text;
        bool folded;
        bool exact;
    };
    const Case cases[] = {
        { QStringLiteral("*.gif"), QStringLiteral("PIC.GIF"), true, false },
        { QStringLiteral("*.GIF"), QStringLiteral("pic.gif"), true, false },
        { QStringLiteral("[a-f]#"), QStringLiteral("E5"), true, false },
        { QStringLiteral("[!a-f]"), QStringLiteral("e"), false, false },
        { QStringLiteral("*cdn*"), QStringLiteral("http://CDN.example"), true, false },
        { QStringLiteral("\u00e4*"), QStringLiteral("\u00c4pfel"), true, false },
    };
    for (const Case &c : cases) {
        plat::WildcardPattern exact;
        plat::WildcardPattern folded;
        ASSERT_TRUE(exact.compile(c.pattern).isEmpty());
        ASSERT_TRUE(folded.compile(c.pattern.toUpper()).isEmpty());
        EXPECT_EQ(folded.matches(c.text.toUpper()), c.folded) << c.pattern.toStdString();
        EXPECT_EQ(exact.matches(c.text), c.exact) << c.pattern.toStdString();
    }
}

TEST(WildcardPattern, RejectsUnclosedListsAndBackwardRanges)
{
    struct Case {
        QString pattern;
        QString mentions; // the error names the culprit
    };
    const Case cases[] = {
        { QStringLiteral("[abc"), QStringLiteral("\"[\" at position 1") },
        { QStringLiteral("abc["), QStringLiteral("\"[\" at position 4") },
        { QStringLiteral("*[!"), QStringLiteral("\"[\" at position 2") },
        { QStringLiteral("[a-b"), QStringLiteral("\"[\" at position 1") },
        { QStringLiteral("[z-a]"), QStringLiteral("z-a") },
        { QStringLiteral("x*[A-CZ-X]"), QStringLiteral("Z-X") },
    };
    for (const Case &c : cases) {
        plat::WildcardPattern pattern;
        const QString error = pattern.compile(c.pattern);
        EXPECT_TRUE(error.contains(c.mentions)) << error.toStdString();
        EXPECT_FALSE(pattern.isValid());
        EXPECT_FALSE(pattern.matches(QString()));
        EXPECT_FALSE(pattern.matches(c.pattern));
    }
}

// A direct backtracking reading of the language (no lists with ranges), to
// check that placing each starred segment at its leftmost fit never misses
// a match that another placement would give.
bool referenceMatch(std::u16string_view p, std::u16string_view t)
{
    if (p.empty())
        return t.empty();
    if (p[0] == u'*')
        return referenceMatch(p.substr(1), t) || (!t.empty() && referenceMatch(p, t.substr(1)));
    if (t.empty())
        return p[0] == u'[' && p.size() > 1 && p[1] == u']' && referenceMatch(p.substr(2), t);
    if (p[0] == u'[') {
        const std::size_t close = p.find(u']', 1);
        const std::u16string_view list = p.substr(1, close - 1);
        if (list.empty())
            return referenceMatch(p.substr(close + 1), t);
        const bool negated = list[0] == u'!';
        const bool inList = list.substr(negated ? 1 : 0).find(t[0]) != std::u16string_view::npos;
        return inList != negated && referenceMatch(p.substr(close + 1), t.substr(1));
    }
    const bool one = p[0] == u'?' || (p[0] == u'#' ? t[0] >= u'0' && t[0] <= u'9' : p[0] == t[0]);
    return one && referenceMatch(p.substr(1), t.substr(1));
}

TEST(WildcardPattern, AgreesWithABacktrackingMatcher)
{
    std::mt19937 random(20040615);
    const std::u16string_view pieces[] = { u"a", u"b", u"1", u"?", u"*", u"**", u"#", u"[ab]", u"[!a]", u"[]", u"ab" };
    const char16_t letters[] = { u'a', u'b', u'1', u'c' };
    for (int i = 0; i < 20000; ++i) {
        std::u16string pattern;
        for (int n = static_cast<int>(random() % 7); n > 0; --n)
            pattern += pieces[random() % std::size(pieces)];
        std::u16string text;
        for (int n = static_cast<int>(random() % 9); n > 0; --n)
            text += letters[random() % std::size(letters)];
        plat::WildcardPattern compiled;
        ASSERT_TRUE(compiled.compile(QStringView(pattern)).isEmpty());
        ASSERT_EQ(compiled.matches(QStringView(text)), referenceMatch(pattern, text))
            << QStringView(pattern).toString().toStdString() << " vs " << QStringView(text).toString().toStdString();
    }
}

TEST(WildcardPattern, RecompilingReplacesTheEarlierPattern)
{
    plat::WildcardPattern pattern;
    EXPECT_FALSE(pattern.matches(QString())); // nothing compiled yet
    ASSERT_TRUE(pattern.compile(u"*a*").isEmpty());
    EXPECT_TRUE(pattern.matches(u"cat"));
    EXPECT_FALSE(pattern.compile(u"[a").isEmpty());
    EXPECT_FALSE(pattern.matches(u"cat"));
    ASSERT_TRUE(pattern.compile(u"d?g").isEmpty());
    EXPECT_TRUE(pattern.matches(u"dog"));
    EXPECT_FALSE(pattern.matches(u"cat"));
}

} // namespace
