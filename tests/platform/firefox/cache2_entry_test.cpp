// The cache2 entry parser on entries written by Firefox ESR and on entries
// written to the same format by our writer, including damaged ones.

#include "cache2_writer.h"
#include <files.h>
#include <urlcache/firefox/cache2_entry.h>

#include <gtest/gtest.h>

#include <span>

using namespace quillet::test_support;

namespace {

using namespace quillet::urlcache::firefox;
using quillet::firefoxwriter::Cache2EntryContent;
using quillet::firefoxwriter::cache2FileBytes;

// Runs the parser over recorded files, whose expected fields are listed by hand, and over files
// built in memory from one sample content. The built files are read back across versions and chunk
// counts, then damaged at computed byte offsets to see which error is reported. parse() is the
// common path: it hands the bytes to the parser and splits the outcome into an optional entry and
// an optional error. The offsets hold only for the layout that sampleContent() produces, so the
// sample and the constants must change together.
std::span<const std::uint8_t> bytesOf(const std::string &s)
{
    return { reinterpret_cast<const std::uint8_t *>(s.data()), s.size() };
}

// googletest builds test names from this, so the names in a suite must be unique and use only
// letters, digits and underscores.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case> &param)
{
    return param.param.name;
}

std::optional<Cache2Entry> parse(const std::string &file, std::optional<Cache2Error> &error)
{
    auto parsed = parseCache2File(bytesOf(file));
    // Taken before value() moves the entry out of the result.
    error = parsed.failureKind();
    if (!parsed)
        return std::nullopt;
    return std::move(parsed).value();
}

struct RealEntryCase {
    const char *name;
    const char *file;
    const char *key;
    std::uint64_t dataSize;
    std::uint32_t lastModified;
    std::int64_t freshFor; // expirationTime - lastModified; -1 for "never"
    const char *statusLine;
};

void PrintTo(const RealEntryCase &c, std::ostream *os)
{
    *os << c.name;
}

class RealEntry : public ::testing::TestWithParam<RealEntryCase> { };

TEST_P(RealEntry, ParsesWhatFirefoxWrote)
{
    const RealEntryCase &c = GetParam();
    // Starts as a real error so that the check for nullopt below proves parse() overwrote it.
    std::optional<Cache2Error> error = Cache2Error::TooSmall;
    const std::optional<Cache2Entry> entry = parse(readFixture(std::string("firefox/cache2/") + c.file), error);
    ASSERT_TRUE(entry) << static_cast<int>(*error);
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(entry->version, 4u);
    EXPECT_EQ(entry->key, c.key);
    EXPECT_EQ(entry->dataSize, c.dataSize);
    EXPECT_EQ(entry->bodySize(), c.dataSize);
    EXPECT_EQ(entry->lastModified, c.lastModified);
    EXPECT_FALSE(entry->pinned());
    // An entry that never expires holds a marker instead of a time, so it is compared directly.
    // Otherwise the difference is taken in 64 signed bits, where an expiration before the
    // modification comes out negative instead of wrapping.
    if (c.freshFor < 0)
        EXPECT_EQ(entry->expirationTime, kCache2NoExpiration);
    else
        EXPECT_EQ(std::int64_t(entry->expirationTime) - entry->lastModified, c.freshFor);
    const std::optional<std::string_view> head = entry->element("response-head");
    if (c.statusLine[0] == '\0') {
        EXPECT_FALSE(head);
    } else {
        ASSERT_TRUE(head);
        // The line end is part of the comparison, so a longer reason phrase does not pass for this
        // one.
        EXPECT_TRUE(head->starts_with(std::string(c.statusLine) + "\r\n")) << *head;
        EXPECT_EQ(entry->element("request-method"), "GET");
    }
}

INSTANTIATE_TEST_SUITE_P(FirefoxEsr, RealEntry,
    ::testing::Values(RealEntryCase { "page", "CE2B0099403580F944B56AF92D5472E2C3B7A21A",
                          "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1:18431/", 107, 1797305808, 3600,
                          "HTTP/1.0 200 OK" },
        RealEntryCase { "script", "2E662D7FFBC88B8AB0F167DED7E7FADABD1DD173",
            "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1:18431/app.js", 180, 1797305809, 7200,
            "HTTP/1.0 200 OK" },
        RealEntryCase {
            "about_home", "D0F48A0632B6C451791F4257697E861961F06A6F", ":about:home", 0, 1797305806, -1, "" }),
    caseName<RealEntryCase>);

// The tests lean on this exact shape: the body is 19 bytes, which is kDataSize, and the response
// head is elements[1] and the last element, so its NUL is the last byte before the trailer.
Cache2EntryContent sampleContent()
{
    Cache2EntryContent content;
    content.key = "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1:8080/style.css";
    content.data = "body { color: red }";
    content.lastFetched = 1797305900;
    content.lastModified = 1797305800;
    content.expirationTime = 1797309400;
    content.elements
        = { { "request-method", "GET" }, { "response-head", "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n" } };
    return content;
}

struct FormatCase {
    const char *name;
    std::uint32_t version;
    std::size_t dataSize;
    std::uint32_t flags;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class EntryFormat : public ::testing::TestWithParam<FormatCase> { };

// Every metadata version and chunk count reads back to the same fields.
TEST_P(EntryFormat, ReadsBackWhatWasWritten)
{
    const FormatCase &c = GetParam();
    Cache2EntryContent content = sampleContent();
    content.version = c.version;
    content.flags = c.flags;
    content.data.assign(c.dataSize, 'x');
    std::optional<Cache2Error> error = std::nullopt;
    const std::optional<Cache2Entry> entry = parse(cache2FileBytes(content), error);
    ASSERT_TRUE(entry) << static_cast<int>(*error);
    EXPECT_EQ(entry->version, c.version);
    EXPECT_EQ(entry->key, content.key);
    EXPECT_EQ(entry->dataSize, c.dataSize);
    EXPECT_EQ(entry->lastFetched, content.lastFetched);
    EXPECT_EQ(entry->lastModified, content.lastModified);
    EXPECT_EQ(entry->expirationTime, content.expirationTime);
    // The flags word exists from version 2 on; a version 1 file has nowhere to keep the pinned
    // bit.
    EXPECT_EQ(entry->pinned(), c.version >= 2 && (c.flags & kCache2FlagPinned) != 0);
    EXPECT_EQ(entry->element("response-head"), content.elements[1].second);
    EXPECT_FALSE(entry->element("ctid"));
}

// A chunk is 256 KiB and has its own hash before the header, so the sizes sit around that border:
// 262144 bytes make one chunk, 262145 make two, and 600000 make three, two full ones and 75712
// bytes.
INSTANTIATE_TEST_SUITE_P(Versions, EntryFormat,
    ::testing::Values(FormatCase { "v4_pinned", 4, 19, kCache2FlagPinned },
        FormatCase { "v3_one_word_trailer", 3, 19, 0 },
        FormatCase { "v2_pinned_one_word_trailer", 2, 19, kCache2FlagPinned },
        FormatCase { "v1_without_flags_word", 1, 19, 0 }, FormatCase { "empty_body", 4, 0, 0 },
        FormatCase { "exactly_one_chunk", 4, 256 * 1024, 0 },
        FormatCase { "one_byte_into_second_chunk", 4, 256 * 1024 + 1, 0 },
        FormatCase { "three_chunks_old_trailer", 3, 600000, 0 }),
    caseName<FormatCase>);

// The number after the semicolon is the offset where the alternative data starts, and so the
// length of the body: 120 leaves 120 of the 500 bytes. An offset beyond the data, such as 501, or
// one that does not parse is ignored, and the body is all 500 bytes.
TEST(Cache2Entry, AlternativeDataIsNotPartOfTheBody)
{
    Cache2EntryContent content = sampleContent();
    content.data.assign(500, 'j');
    struct {
        const char *altData;
        std::uint64_t body;
    } const cases[] = { { "1;120,script", 120 }, { "1;0,script", 0 }, { "1;501,script", 500 }, { "1;x,script", 500 },
        { "garbage", 500 } };
    for (const auto &c : cases) {
        content.elements = { { "alt-data", c.altData } };
        std::optional<Cache2Error> error = std::nullopt;
        const std::optional<Cache2Entry> entry = parse(cache2FileBytes(content), error);
        ASSERT_TRUE(entry) << c.altData;
        EXPECT_EQ(entry->bodySize(), c.body) << c.altData;
    }
}

// Offsets of the fields inside a file written from sampleContent() (19-byte body, one chunk).
constexpr std::size_t kDataSize = 19;
// 19 body bytes, 4 bytes of metadata hash and 2 bytes for the hash of the single chunk put the
// header at 25.
constexpr std::size_t kHeader = kDataSize + 4 + 2;
// Six 32-bit words come before the key size, which puts it at 49.
constexpr std::size_t kKeySizeField = kHeader + 24;
// The key size and the flags word take 8 more bytes, so the key starts at 57. This does not hold
// for version 1, which has no flags word.
constexpr std::size_t kKey = kHeader + 32;

// Overwrites four bytes in place, most significant first, and needs all four to lie inside the
// file: 0x80000013 is stored as 80 00 00 13.
void putBigEndian32(std::string &file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + std::size_t(i)] = static_cast<char>(value >> (24 - 8 * i));
}

struct DamageCase {
    const char *name;
    void (*damage)(std::string &file);
    Cache2Error expected;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedEntry : public ::testing::TestWithParam<DamageCase> { };

TEST_P(DamagedEntry, IsRefusedWithItsReason)
{
    std::string file = cache2FileBytes(sampleContent());
    GetParam().damage(file);
    std::optional<Cache2Error> error = std::nullopt;
    EXPECT_FALSE(parse(file, error));
    EXPECT_EQ(error, GetParam().expected);
}

// Structure is judged before the hashes: a NUL inside the key also spoils the metadata hash, yet
// is reported as BadKey. BadHash is left for changes that still parse, such as turning a 't' of
// the key into 'T' with ^= 0x20. The trailer is the last 8 bytes, so an offset of size - 7 points
// into it, while size - 8 points at its start and leaves no room for the hashes.
INSTANTIATE_TEST_SUITE_P(BadInput, DamagedEntry,
    ::testing::Values(DamageCase { "empty", [](std::string &f) { f.clear(); }, Cache2Error::TooSmall },
        DamageCase { "three_bytes", [](std::string &f) { f.resize(3); }, Cache2Error::TooSmall },
        DamageCase { "offset_past_the_end",
            [](std::string &f) { putBigEndian32(f, f.size() - 4, std::uint32_t(f.size())); }, Cache2Error::BadOffset },
        DamageCase { "offset_at_the_trailer",
            [](std::string &f) { putBigEndian32(f, f.size() - 4, std::uint32_t(f.size() - 7)); },
            Cache2Error::BadOffset },
        DamageCase { "offset_too_small_for_the_chunk_hashes",
            [](std::string &f) { putBigEndian32(f, f.size() - 4, std::uint32_t(f.size() - 8)); },
            Cache2Error::Truncated },
        DamageCase { "encrypted", [](std::string &f) { putBigEndian32(f, f.size() - 4, 0x80000000u | kDataSize); },
            Cache2Error::Encrypted },
        DamageCase { "header_version_differs_from_trailer", [](std::string &f) { putBigEndian32(f, kHeader, 3); },
            Cache2Error::BadVersion },
        DamageCase { "unknown_version_with_old_trailer",
            [](std::string &f) {
                // Erasing the version word before the offset leaves an old one-word trailer. The
                // unknown version then stands in the header alone and cannot be caught by
                // comparing the two.
                putBigEndian32(f, kHeader, 9);
                f.erase(f.size() - 8, 4);
            },
            Cache2Error::BadVersion },
        DamageCase { "key_size_past_the_end", [](std::string &f) { putBigEndian32(f, kKeySizeField, 0xFFFFFFFFu); },
            Cache2Error::Truncated },
        DamageCase { "key_reaching_the_trailer",
            [](std::string &f) { putBigEndian32(f, kKeySizeField, std::uint32_t(f.size() - 8 - kKey)); },
            Cache2Error::Truncated },
        DamageCase { "key_without_its_terminator", [](std::string &f) { f[kKey + sampleContent().key.size()] = 'x'; },
            Cache2Error::BadKey },
        DamageCase { "nul_inside_the_key", [](std::string &f) { f[kKey + 3] = '\0'; }, Cache2Error::BadKey },
        DamageCase {
            "elements_without_final_nul", [](std::string &f) { f[f.size() - 9] = 'x'; }, Cache2Error::BadElements },
        DamageCase {
            "metadata_cut_short", [](std::string &f) { f.erase(f.size() - 20, 12); }, Cache2Error::BadElements },
        DamageCase { "flipped_byte_in_the_key", [](std::string &f) { f[kKey + 5] ^= 0x20; }, Cache2Error::BadHash },
        DamageCase { "flipped_byte_in_the_header", [](std::string &f) { f[kHeader + 9] ^= 1; }, Cache2Error::BadHash }),
    caseName<DamageCase>);

// Every prefix of a real file is refused without reading outside it.
TEST(Cache2Entry, EveryTruncationOfARealFileIsRefused)
{
    const std::string file = readFixture("firefox/cache2/CE2B0099403580F944B56AF92D5472E2C3B7A21A");
    for (std::size_t length = 0; length < file.size(); ++length) {
        // A copy of exactly this length, so the rest of the real file does not lie behind the
        // prefix. The loop stops short of the full length, which would parse.
        const std::string prefix = file.substr(0, length);
        std::optional<Cache2Error> error = std::nullopt;
        EXPECT_FALSE(parse(prefix, error)) << length;
        // The reason depends on where the cut falls, so only its presence is checked.
        EXPECT_NE(error, std::nullopt) << length;
    }
}

} // namespace
