/*
 * Checks how a Content-Encoding value is split into the codings to undo, listed in the order they
 * were applied, and the first name that is not known.
 */
#include <urlcache/content/content_coding.h>

#include <gtest/gtest.h>

using namespace quillet::urlcache;

TEST(ContentCodings, ReadsTheCodingsInTheOrderApplied)
{
    struct Case {
        const char *header;
        std::vector<ContentCoding> applied;
        const char *unknown;
    };
    // Blank items and identity add nothing to the list. Reading "gzip, sdch, bogus" gives gzip as
    // applied and sdch as unknown; bogus is not reported.
    const Case cases[] = {
        { "", {}, "" },
        { "identity", {}, "" },
        { "gzip", { ContentCoding::Gzip }, "" },
        { "X-GZIP", { ContentCoding::Gzip }, "" },
        { " deflate ", { ContentCoding::Deflate }, "" },
        { "br", { ContentCoding::Brotli }, "" },
        { "zstd", { ContentCoding::Zstd }, "" },
        { "gzip, br", { ContentCoding::Gzip, ContentCoding::Brotli }, "" },
        { "gzip,,identity", { ContentCoding::Gzip }, "" },
        { "compress", {}, "compress" },
        { "gzip, sdch, bogus", { ContentCoding::Gzip }, "sdch" },
    };
    for (const Case &c : cases) {
        const ContentCodings codings = parseContentCodings(c.header);
        EXPECT_EQ(codings.applied, c.applied) << c.header;
        EXPECT_EQ(codings.unknown, c.unknown) << c.header;
    }
}
