// The content of stored responses held in memory: every coding undone, and
// what hostile bodies give (a lying Content-Length, a cut body, an unknown
// coding, a decompression bomb, ranges with holes).

#include <content_encoders.h>

#include <urlcache/content/content_sinks.h>
#include <urlcache/content/content_writer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quillet::urlcache;
using namespace quillet::test_support;

namespace {

// A stored response over bytes held by the test.
struct Stored {
    // Owns the body bytes. The span handed to the body source does not own them, so this member is
    // declared first: it is filled before the source is built and destroyed after it.
    std::string file;
    StoredResponse response;

    Stored(std::string head, std::string body)
        : file(std::move(body))
    {
        response.head = std::move(head);
        response.bodyFile = std::make_unique<MemoryByteSource>(
            std::span(reinterpret_cast<const std::uint8_t *>(file.data()), file.size()));
        // A piece is an offset in the body file, an offset in the resource and a length, so this
        // one maps the whole file onto itself. An empty body gets no piece at all.
        if (!file.empty())
            response.pieces.push_back({ 0, 0, file.size() });
    }
};

// An empty encoding leaves the Content-Encoding line out, which is not the same input as naming
// identity. The extra text is appended as it stands, so it must be made of whole header lines with
// their own line ends.
std::string head(const std::string &encoding, const std::string &extra = {})
{
    std::string text = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    if (!encoding.empty())
        text += "Content-Encoding: " + encoding + "\r\n";
    return text + extra;
}

// Gives 114890 bytes: 25 fixed ones in each of 4000 lines plus 14890 digits. That is more than one
// 64 KiB piece, and the repetition makes it compress well.
std::string sampleText()
{
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "line " + std::to_string(i) + " of the sample page\n";
    return text;
}

// Fills out whatever the outcome, so that tests can also look at what was written before a body
// turned out partial or damaged.
ContentReport written(const StoredResponse &response, std::string &out, const ContentLimits &limits = {})
{
    MemoryContentSink sink(std::uint64_t { 64 } * 1024 * 1024);
    ContentReport report = writeContent(response, sink, limits);
    out = sink.bytes();
    return report;
}

} // namespace

TEST(ContentWriter, UndoesEveryKnownCoding)
{
    const std::string text = sampleText();
    struct Case {
        const char *encoding;
        std::string body;
    };
    // The window bits 15 and -15 select deflate data with and without the zlib wrapper; both go by
    // the one name deflate, so the writer has to tell them apart from the data. For "gzip, br" the
    // body is built with gzip first and brotli around it, so decoding must run in the reverse of
    // the header's order.
    const Case cases[] = {
        { "", text }, { "identity", text }, { "gzip", gzipEncoded(text) }, { "x-gzip", gzipEncoded(text) },
        { "deflate", zlibEncoded(text, 15) },
        { "deflate", zlibEncoded(text, -15) }, // bare deflate data, as some servers send
        { "br", brotliEncoded(text) }, { "zstd", zstdEncoded(text) }, { "gzip, br", brotliEncoded(gzipEncoded(text)) },
        { "GZIP", gzipEncoded(text) + "trailing bytes" }, // ignored after the end, as browsers do
    };
    for (const Case &c : cases) {
        const Stored stored(head(c.encoding), c.body);
        std::string out;
        const ContentReport report = written(stored.response, out);
        EXPECT_EQ(report.outcome, ContentOutcome::Complete) << c.encoding << ": " << report.message;
        EXPECT_EQ(out, text) << c.encoding;
        EXPECT_EQ(report.written, text.size());
    }
}

namespace {

// `member` (gzip data as gzipEncoded writes it, without flags) with a file
// name of `nameLength` bytes in its header, to make it as long as a test needs.
std::string withFileName(std::string member, std::size_t nameLength)
{
    member[3] = '\x08'; // FNAME
    // The fixed gzip header is 10 bytes long and the name follows it, closed by a zero byte, so
    // the member grows by nameLength + 1. A name of 65535 - size - 1 bytes therefore gives a
    // member of exactly 65535 bytes, and the first magic byte of the member after it is the last
    // byte of a 64 KiB piece.
    member.insert(10, std::string(nameLength, 'n') + '\0');
    return member;
}

// `member` with the byte `fromEnd` bytes before its end changed: the CRC-32
// is the eight bytes before the end's four, the length the last four.
std::string withTrailerByteChanged(std::string member, std::size_t fromEnd)
{
    // XOR with a nonzero value is sure to change the byte. Counting from the end, 8 is the first
    // byte of the checksum and 1 the last byte of the length; 0 would be past the last byte, so
    // fromEnd runs from 1 to the member's size.
    member[member.size() - fromEnd] = static_cast<char>(member[member.size() - fromEnd] ^ 0x5A);
    return member;
}

} // namespace

// The end of a gzip body: every member decoded, what decoded before a bad
// trailer kept and said to be damaged, bytes after the last member ignored.
TEST(ContentWriter, GzipMembersAndTrailers)
{
    const std::string first = sampleText();
    const std::string second = "the second member\n";
    const std::string gzipFirst = gzipEncoded(first);
    const std::string gzipSecond = gzipEncoded(second);
    // Reads are 64 KiB pieces: a first member this long puts the second's
    // two magic bytes on either side of a piece's end.
    const std::string straddling = withFileName(gzipFirst, 65535 - gzipFirst.size() - 1);
    // Here expected is compared for damaged bodies too, since text decoded before the fault must
    // still reach the sink. The message only has to contain saying.
    struct Case {
        const char *name;
        std::string body;
        ContentOutcome outcome;
        std::string expected;
        const char *saying;
    };
    const Case cases[] = {
        { "two members", gzipFirst + gzipSecond, ContentOutcome::Complete, first + second, "" },
        { "three members", gzipSecond + gzipFirst + gzipSecond, ContentOutcome::Complete, second + first + second, "" },
        { "a member's magic across two reads", straddling + gzipSecond, ContentOutcome::Complete, first + second, "" },
        { "a member and bytes that are no member", gzipFirst + "trailing bytes", ContentOutcome::Complete, first, "" },
        { "a wrong checksum", withTrailerByteChanged(gzipFirst, 8), ContentOutcome::Damaged, first,
            "incorrect data check" },
        { "a wrong length", withTrailerByteChanged(gzipFirst, 1), ContentOutcome::Damaged, first,
            "incorrect length check" },
        { "a wrong checksum in the second member", gzipFirst + withTrailerByteChanged(gzipSecond, 8),
            ContentOutcome::Damaged, first + second, "incorrect data check" },
        { "a second member without its trailer", gzipFirst + gzipSecond.substr(0, gzipSecond.size() - 8),
            ContentOutcome::Damaged, first + second, "ends before its end" },
        { "a second member's magic, then no gzip", gzipFirst + "\x1f\x8b not a header", ContentOutcome::Damaged, first,
            "damaged" },
    };
    for (const Case &c : cases) {
        const Stored stored(head("gzip"), c.body);
        std::string out;
        const ContentReport report = written(stored.response, out);
        EXPECT_EQ(report.outcome, c.outcome) << c.name << ": " << report.message;
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(report.written, c.expected.size()) << c.name;
        // An empty string is found at position 0 of any text, so a case with an empty saying puts
        // no demand on the message.
        EXPECT_NE(report.message.find(c.saying), std::string::npos) << c.name << ": " << report.message;
        // A damaged body must also say how much was decoded: for the second member without its
        // trailer that is 114890 + 18, so the message has to contain "114908 bytes decoded".
        if (c.outcome == ContentOutcome::Damaged) {
            EXPECT_NE(report.message.find(std::to_string(c.expected.size()) + " bytes decoded"), std::string::npos)
                << c.name << ": " << report.message;
        }
    }
}

TEST(ContentWriter, BodyDecodedByTheBrowserIsWrittenAsKept)
{
    const std::string text = sampleText();
    // The head still names gzip and a length of 123, while the body is the plain text of 114890
    // bytes. With decodedByBrowser set the writer must not try to undo gzip again, which would
    // report the text as damaged.
    Stored stored(head("gzip", "Content-Length: 123\r\n"), text);
    stored.response.decodedByBrowser = true;
    std::string out;
    const ContentReport report = written(stored.response, out);
    EXPECT_EQ(report.outcome, ContentOutcome::Complete) << report.message;
    EXPECT_EQ(out, text);
}

TEST(ContentWriter, HostileBodiesAreReportedForWhatTheyAre)
{
    const std::string text = sampleText();
    const std::string gzip = gzipEncoded(text);
    struct Case {
        const char *name;
        std::string head;
        std::string body;
        ContentOutcome outcome;
        std::string expected; // what is written
        const char *saying; // part of the message
    };
    // A declared length above the body makes it partial, one below it only earns a remark in the
    // message, and one that is no number is ignored. In "gzip, sdch" the unknown coding was
    // applied last and would have to come off first, so gzip cannot be undone either and the bytes
    // are written as stored. An empty body under gzip counts as complete, not as damaged.
    const Case cases[] = {
        { "Content-Length above the body", head("", "Content-Length: 99999\r\n"), "short", ContentOutcome::Partial,
            "short", "99999" },
        { "Content-Length below the body", head("", "Content-Length: 2\r\n"), "longer", ContentOutcome::Complete,
            "longer", "longer" },
        { "Content-Length not a number", head("", "Content-Length: lots\r\n"), "body", ContentOutcome::Complete, "body",
            "" },
        { "gzip cut short", head("gzip"), gzip.substr(0, gzip.size() / 2), ContentOutcome::Damaged, "", "ends before" },
        { "gzip that is not gzip", head("gzip"), "plain text, not gzip", ContentOutcome::Damaged, "", "damaged" },
        { "brotli that is not brotli", head("br"), "plain text, not brotli", ContentOutcome::Damaged, "", "damaged" },
        { "zstd that is not zstd", head("zstd"), "plain text, not zstd", ContentOutcome::Damaged, "", "damaged" },
        { "damage under an outer coding", head("gzip, br"), brotliEncoded("not gzip data at all"),
            ContentOutcome::Damaged, "", "gzip data is damaged" },
        { "unknown coding", head("compress"), "\x1f\x9d stored bytes", ContentOutcome::StoredAsIs,
            "\x1f\x9d stored bytes", "compress" },
        { "unknown after a known one", head("gzip, sdch"), gzip, ContentOutcome::StoredAsIs, gzip, "sdch" },
        { "a range response", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-3/100\r\n", "abcd",
            ContentOutcome::Partial, "abcd", "range" },
        { "empty gzip body", head("gzip"), "", ContentOutcome::Complete, "", "" },
    };
    for (const Case &c : cases) {
        const Stored stored(c.head, c.body);
        std::string out;
        const ContentReport report = written(stored.response, out);
        EXPECT_EQ(report.outcome, c.outcome) << c.name << ": " << report.message;
        // Damaged cases leave expected empty as a filler: the gzip body cut in half may have given
        // some text before it broke off, so the output is not compared.
        if (c.outcome != ContentOutcome::Damaged) {
            EXPECT_EQ(out, c.expected) << c.name;
        }
        EXPECT_NE(report.message.find(c.saying), std::string::npos) << c.name << ": " << report.message;
        EXPECT_EQ(report.isWhole(), c.outcome == ContentOutcome::Complete || c.outcome == ContentOutcome::StoredAsIs);
    }
}

TEST(ContentWriter, BrowserMarkOfACutBodyMakesItPartial)
{
    // Nothing in the head gives a length, so the truncated mark is the only sign that the body is
    // cut.
    Stored stored(head(""), "half");
    stored.response.truncated = true;
    std::string out;
    EXPECT_EQ(written(stored.response, out).outcome, ContentOutcome::Partial);
    EXPECT_EQ(out, "half");
}

TEST(ContentWriter, DecompressionBombStopsAtTheCap)
{
    // 64 MiB of zeros: about 64 KiB of gzip, a thousand to one.
    const std::string bomb = gzipEncoded(std::string(std::size_t { 64 } * 1024 * 1024, '\0'));
    for (const char *encoding : { "gzip" }) {
        const Stored stored(head(encoding), bomb);
        // The sink is given 128 MiB, twice what the bomb unpacks to, so the stop has to come from
        // the writer's own cap.
        MemoryContentSink sink(std::uint64_t { 128 } * 1024 * 1024);
        const ContentReport report = writeContent(stored.response, sink);
        EXPECT_EQ(report.outcome, ContentOutcome::TooLarge) << report.message;
        EXPECT_LE(report.written, ContentLimits().capFor(bomb.size()));
        // Together with the check above, this holds the stopping point to the last 64 KiB below
        // the cap, so giving up much too early fails as well.
        EXPECT_GT(report.written, ContentLimits().capFor(bomb.size()) - 64 * 1024);
        EXPECT_LE(sink.bytes().size(), ContentLimits().floor);
        EXPECT_NE(report.message.find("decompression bomb"), std::string::npos);
    }
    // Ten to one is the rule above the floor.
    const ContentLimits noFloor { 10, 0, std::uint64_t { 1 } << 30 };
    // With the floor at 0 and the ceiling at 1 GiB, the factor of ten decides alone: 114890 bytes
    // of text would pass only from a stored body of 11489 bytes or more.
    const std::string text = sampleText(); // compresses far better than ten to one
    const Stored stored(head("zstd"), zstdEncoded(text));
    std::string out;
    const ContentReport report = written(stored.response, out, noFloor);
    EXPECT_EQ(report.outcome, ContentOutcome::TooLarge);
    EXPECT_LE(report.written, stored.file.size() * 10);
}

TEST(ContentWriter, HostileChainsListsAndRangesStopWithinOneBudget)
{
    // The cap for an empty body is the floor, the least that a body is allowed under the default
    // limits.
    const std::uint64_t cap = ContentLimits().capFor(0);
    // gzip inside zstd: the gzip stream ends after one byte, and the zstd
    // stream goes on unfolding 64 MiB of zeros that reach no output.
    const std::string hiddenBomb = zstdEncoded(gzipEncoded("x") + std::string(std::size_t { 64 } * 1024 * 1024, '\0'));
    std::string manyCodings = "gzip";
    for (int i = 0; i < 10000; ++i)
        manyCodings += ", gzip";

    struct Case {
        const char *name;
        std::string head;
        std::string body;
        std::vector<BodyPiece> ranges; // empty: a whole body
        ContentOutcome outcome;
        const char *says;
    };
    // The first case needs the budget to count what each stage of a chain unfolds, not just what
    // reaches the sink. Nine codings are already refused, by their number and before any output
    // matters. In the last two cases only 8 bytes are stored, but they lie so far into the
    // resource that the gap before them would break the cap: a piece at offset cap would end at
    // cap + 8.
    const std::vector<Case> cases = {
        { "a bomb in the outer stage of a chain", head("gzip, zstd"), hiddenBomb, {}, ContentOutcome::TooLarge,
            "decompression bomb" },
        { "nine codings", head("gzip, gzip, gzip, gzip, gzip, gzip, gzip, gzip, gzip"), gzipEncoded("x"), {},
            ContentOutcome::Damaged, "9 content codings" },
        { "ten thousand codings", head(manyCodings), gzipEncoded("x"), {}, ContentOutcome::Damaged,
            "10001 content codings" },
        { "a range past a terabyte", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-7/2000000000000\r\n",
            "12345678", { { 0, std::uint64_t { 1 } << 40, 8 } }, ContentOutcome::TooLarge, "more than the resource" },
        { "a range past the cap, length unknown", "HTTP/1.1 200 OK\r\n", "12345678", { { 0, cap, 8 } },
            ContentOutcome::TooLarge, "more than the resource" },
    };
    for (const Case &c : cases) {
        Stored stored(c.head, c.body);
        // Cases with ranges replace the single piece that Stored made and mark the response as
        // ranged; the others keep the whole body.
        if (!c.ranges.empty()) {
            stored.response.pieces = c.ranges;
            stored.response.ranged = true;
        }
        MemoryContentSink sink(std::uint64_t { 64 } * 1024 * 1024);
        const ContentReport report = writeContent(stored.response, sink);
        EXPECT_EQ(report.outcome, c.outcome) << c.name << ": " << report.message;
        EXPECT_NE(report.message.find(c.says), std::string::npos) << c.name << ": " << report.message;
        EXPECT_LE(sink.bytes().size(), cap) << c.name;
    }

    // Within the budget, a chain decodes whole.
    const Stored chain(head("gzip, zstd"), zstdEncoded(gzipEncoded(sampleText())));
    std::string out;
    EXPECT_EQ(written(chain.response, out).outcome, ContentOutcome::Complete);
    EXPECT_EQ(out, sampleText());
}

TEST(ContentWriter, CapIsTenTimesBetweenTheFloorAndTheCeiling)
{
    // Default limits: 10 MiB gives 100 MiB by the factor of ten, while 500 MiB would give 5000 MiB
    // and is held to the ceiling. The largest 64-bit size must end at the ceiling too, although
    // ten times that size does not fit in 64 bits.
    const ContentLimits limits;
    EXPECT_EQ(limits.capFor(0), limits.floor);
    EXPECT_EQ(limits.capFor(10 * 1024 * 1024), 100 * 1024 * 1024);
    EXPECT_EQ(limits.capFor(std::uint64_t { 500 } * 1024 * 1024), limits.ceiling);
    EXPECT_EQ(limits.capFor(UINT64_MAX), limits.ceiling);
}

TEST(ContentWriter, RangesAreWrittenAtTheirOffsetsWithTheHolesKnown)
{
    // The body file holds two ranges of a 100-byte resource: 10-19 and 50-54.
    Stored stored("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n", "0123456789abcde");
    // The first piece takes file bytes 0-9 to resource offset 10, the second takes file bytes
    // 10-14 to offset 50.
    stored.response.pieces = { { 0, 10, 10 }, { 10, 50, 5 } };
    stored.response.ranged = true;
    std::string out;
    const ContentReport report = written(stored.response, out);
    EXPECT_EQ(report.outcome, ContentOutcome::Partial);
    // Holes before and between the ranges are filled with zeros, which gives 10 + 10 + 30 + 5 = 55
    // bytes; nothing is added for the missing tail up to 100.
    EXPECT_EQ(out, std::string(10, '\0') + "0123456789" + std::string(30, '\0') + "abcde");
    // The reported ranges describe the output, where a byte sits at its resource offset, so both
    // offsets of a piece are equal here.
    EXPECT_EQ(report.ranges, (std::vector<BodyPiece> { { 10, 10, 10 }, { 50, 50, 5 } }));
    EXPECT_NE(report.message.find("10-19, 50-54 of 100"), std::string::npos) << report.message;
}

// Ranges are the whole body exactly when they hold every byte of the
// resource from the first to the last. Chromium keeps a range entry under the
// 206 head of the first range it fetched, with the resource's length put in as
// its Content-Length.
TEST(ContentWriter, RangesCoveringTheResourceAreTheWholeBody)
{
    const std::string firstRange = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/15\r\n";
    // The resource is 15 bytes long, so pieces 0-9 and 10-14 cover it, whether the length comes
    // from Content-Length or from Content-Range. With lengths 7 and 7 from offsets 0 and 8, byte 7
    // is missing. When the two headers disagree, 15 against 10, holding bytes 0-9 is not enough.
    // Without a length there is no telling whether 15 bytes are all, so the result stays partial.
    const struct {
        const char *name;
        std::string head;
        std::vector<BodyPiece> pieces; // over the body file "0123456789abcde"
        ContentOutcome outcome;
    } cases[] = {
        { "a 206 head with the resource's length", firstRange + "Content-Length: 15\r\n",
            { { 0, 0, 10 }, { 10, 10, 5 } }, ContentOutcome::Complete },
        { "a 206 head with the length only", "HTTP/1.1 206 Partial Content\r\nContent-Length: 15\r\n", { { 0, 0, 15 } },
            ContentOutcome::Complete },
        { "a 206 head with its Content-Range only", firstRange, { { 0, 0, 10 }, { 10, 10, 5 } },
            ContentOutcome::Complete },
        { "a 200 head", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n", { { 0, 0, 10 }, { 10, 10, 5 } },
            ContentOutcome::Complete },
        { "the last byte missing", firstRange + "Content-Length: 15\r\n", { { 0, 0, 10 }, { 10, 10, 4 } },
            ContentOutcome::Partial },
        { "the first byte missing", firstRange + "Content-Length: 15\r\n", { { 1, 1, 14 } }, ContentOutcome::Partial },
        { "a byte missing inside", firstRange + "Content-Length: 15\r\n", { { 0, 0, 7 }, { 8, 8, 7 } },
            ContentOutcome::Partial },
        { "a Content-Range longer than the length", firstRange + "Content-Length: 10\r\n", { { 0, 0, 10 } },
            ContentOutcome::Partial },
        { "no length at all", "HTTP/1.1 206 Partial Content\r\n", { { 0, 0, 15 } }, ContentOutcome::Partial },
    };
    for (const auto &c : cases) {
        Stored stored(c.head, "0123456789abcde");
        stored.response.pieces = c.pieces;
        stored.response.ranged = true;
        std::string out;
        const ContentReport report = written(stored.response, out);
        EXPECT_EQ(report.outcome, c.outcome) << c.name << ": " << report.message;
        if (c.outcome == ContentOutcome::Complete) {
            EXPECT_EQ(out, "0123456789abcde") << c.name;
            EXPECT_TRUE(report.message.empty()) << c.name << ": " << report.message;
        }
    }
}

TEST(ContentWriter, BodyFileShorterThanItsPiecesIsUnreadable)
{
    Stored stored(head(""), "short");
    // The piece promises 1000 bytes and the file holds 5. That is a fault in reading the store,
    // reported as Unreadable and kept apart from a partial or damaged body.
    stored.response.pieces = { { 0, 0, 1000 } };
    std::string out;
    EXPECT_EQ(written(stored.response, out).outcome, ContentOutcome::Unreadable);
}
