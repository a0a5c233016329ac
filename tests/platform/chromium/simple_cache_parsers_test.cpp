// The simple-cache parsers on a real entry and index written by Chromium and
// on files from the writer, damaged in the ways that matter.

#include "simple_cache_writer.h"
#include <real_chromium_files.h>

#include <urlcache/chromium/cache_key.h>
#include <urlcache/chromium/response_info_pickle.h>
#include <urlcache/chromium/simple_entry.h>
#include <urlcache/chromium/simple_index.h>
#include <urlcache/chromium/simple_sparse.h>
#include <urlcache/kit/http_response_head.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace quillet::urlcache;
using namespace quillet::urlcache::chromium;
namespace writer = quillet::writer;
namespace fixtures = quillet::fixtures;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The view carries its length, so zero bytes inside the binary text are copied too.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Taking the array by reference keeps its size N, so a fixture is copied whole without a separate
// length.
template <std::size_t N> Bytes bytesOf(const std::uint8_t (&array)[N])
{
    return Bytes(array, array + N);
}

// Writes the lowest byte first, as the file formats here do: 288 (0x120) becomes 20 01 00 00. It
// overwrites and never grows the vector, so offset + 3 must lie inside it.
void put32(Bytes &bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Turns the parser's result into something the tests can compare: nullopt means the entry was
// accepted, any other value is the reason for refusing it. The parsed fields come back through
// entry.
std::optional<SimpleEntryError> parse(const Bytes &bytes, SimpleEntryFile &entry, bool checkBody = false)
{
    const MemoryByteSource source(bytes);
    return parseSimpleEntry(source, entry, checkBody).failureKind();
}

const std::string kKey = "1/0/_dk_http://127.0.0.1 http://localhost http://localhost:8080/img.png";

// Two calls differ only in whether the key's SHA-256 digest is written, so any difference in the
// parsed streams comes from the digest.
Bytes writerEntry(bool keySha256 = true)
{
    const std::string stream0
        = writer::responseInfoPickle(100, 200, writer::storedHeaders({ "HTTP/1.1 200 OK", "Content-Type: image/png" }));
    return bytesOf(writer::simpleEntryFile(kKey, "body bytes", stream0, { keySha256, true }));
}

TEST(SimpleEntryTest, RealEntryGivesKeyBodyAndResponseHead)
{
    SimpleEntryFile entry;
    ASSERT_EQ(parse(bytesOf(fixtures::kRealImageEntry), entry, true), std::nullopt);
    EXPECT_EQ(entry.key, "1/0/_dk_http://127.0.0.1 http://127.0.0.1 http://127.0.0.1:41079/img/a.png");
    EXPECT_EQ(entry.bodySize, 209u);
    // Bit 2 of these flags announces the key digest; the damage case that writes 1 here takes that
    // bit away while the digest stays in the file.
    EXPECT_EQ(entry.stream0Flags, 3u);

    const auto info = parseResponseInfo(bytesOf(entry.stream0));
    ASSERT_TRUE(info.has_value());
    // Both times are microseconds since 1601; the response came 2086 microseconds after the
    // request.
    EXPECT_EQ(info->responseTime, 13441779703007220);
    EXPECT_EQ(info->requestTime, 13441779703005134);
    const HttpResponseHead head(info->rawHeaders);
    EXPECT_EQ(head.statusCode(), 200);
    EXPECT_EQ(head.header("content-type"), "image/png");
    EXPECT_EQ(head.maxAge(), 3600);
    // The header times are Unix seconds, unlike the stored times above: 1797306103 is 13441779703
    // less the 11644473600 seconds between 1601 and 1970. The file was last modified three days
    // and three seconds earlier.
    EXPECT_EQ(head.lastModified(), 1797306103 - 3 * 86400 - 3);
}

// A digest shifts where stream 0 ends by 32 bytes. The parser has to allow for that from the
// flags, or one of the two variants would give wrong streams.
TEST(SimpleEntryTest, KeyDigestPresentOrAbsentGivesTheSameStreams)
{
    SimpleEntryFile with, without;
    ASSERT_EQ(parse(writerEntry(true), with, true), std::nullopt);
    ASSERT_EQ(parse(writerEntry(false), without, true), std::nullopt);
    EXPECT_EQ(with.stream0, without.stream0);
    EXPECT_EQ(with.bodySize, 10u);
    EXPECT_EQ(without.bodySize, 10u);
    EXPECT_EQ(with.key, kKey);
}

// One way to spoil the real entry and the answer the parser must give. An expected nullopt means
// the damage goes unnoticed: a flipped body byte is accepted unless checkBody asks for the body's
// checksum.
struct DamageCase {
    const char *name;
    std::function<void(Bytes &)> damage;
    std::optional<SimpleEntryError> expected;
    bool checkBody = false;
};

class SimpleEntryDamageTest : public testing::TestWithParam<DamageCase> { };

// The trailing parts are located from the end of the file, which explains several expected errors.
// With a stream 0 size of 288 instead of 284, the stream would start at 327 rather than 331, so no
// end record lies in front of it: BadEof. Clearing the digest flag while the digest stays makes
// the stream seem to end at 647 instead of 615, with the same result.
TEST_P(SimpleEntryDamageTest, IsReportedNotRead)
{
    // A fresh copy for each case, since the damage is done in place.
    Bytes bytes = bytesOf(fixtures::kRealImageEntry);
    GetParam().damage(bytes);
    SimpleEntryFile entry;
    EXPECT_EQ(parse(bytes, entry, GetParam().checkBody), GetParam().expected);
}

// Offsets in the real entry: key of 74 bytes at 24, body of 209 bytes at 98,
// stream 0 of 284 bytes at 331, key digest at 615, final EOF at 647.
INSTANTIATE_TEST_SUITE_P(Cases, SimpleEntryDamageTest,
    testing::Values(DamageCase { "empty", [](Bytes &b) { b.clear(); }, SimpleEntryError::TooShort },
        DamageCase { "header_only", [](Bytes &b) { b.resize(40); }, SimpleEntryError::TooShort },
        DamageCase { "truncated_by_one", [](Bytes &b) { b.pop_back(); }, SimpleEntryError::BadEof },
        DamageCase { "truncated_half", [](Bytes &b) { b.resize(b.size() / 2); }, SimpleEntryError::BadEof },
        DamageCase { "wrong_magic", [](Bytes &b) { b[0] ^= 0xff; }, SimpleEntryError::BadMagic },
        DamageCase { "wrong_version", [](Bytes &b) { put32(b, 8, 4); }, SimpleEntryError::BadVersion },
        DamageCase { "huge_key_length", [](Bytes &b) { put32(b, 12, 0xffffffffu); }, SimpleEntryError::BadKeyLength },
        DamageCase { "key_longer_than_room", [](Bytes &b) { put32(b, 12, static_cast<std::uint32_t>(b.size() - 60)); },
            SimpleEntryError::BadKeyLength },
        DamageCase { "key_changed", [](Bytes &b) { b[30] ^= 0x01; }, SimpleEntryError::BadKeyHash },
        DamageCase { "huge_stream0_size", [](Bytes &b) { put32(b, b.size() - 8, 0xfffffff0u); },
            SimpleEntryError::BadStreamSize },
        DamageCase {
            "stream0_size_off_by_four", [](Bytes &b) { put32(b, b.size() - 8, 288); }, SimpleEntryError::BadEof },
        DamageCase { "stream0_byte_flipped", [](Bytes &b) { b[400] ^= 0x20; }, SimpleEntryError::BadStream0Crc },
        DamageCase { "body_byte_flipped_unchecked", [](Bytes &b) { b[150] ^= 0x20; }, std::nullopt },
        DamageCase {
            "body_byte_flipped_checked", [](Bytes &b) { b[150] ^= 0x20; }, SimpleEntryError::BadBodyCrc, true },
        DamageCase { "digest_flag_cleared_keeping_digest", [](Bytes &b) { put32(b, b.size() - 16, 1); },
            SimpleEntryError::BadEof }),
    [](const auto &param) { return std::string(param.param.name); });

TEST(ResponseInfoTest, RejectsWhatChromiumWouldNotWrite)
{
    const std::string headers = writer::storedHeaders({ "HTTP/1.1 200 OK" });
    // Layout used by the offsets below: payload size at 0, flags at 4, extra flags at 8, three
    // 8-byte times from 12, header length at 36.
    Bytes good = bytesOf(writer::responseInfoPickle(1, 2, headers));
    ASSERT_TRUE(parseResponseInfo(good).has_value());
    EXPECT_EQ(parseResponseInfo(good)->rawHeaders, headers);

    Bytes oldVersion = good;
    // The lowest byte of the flags holds the version, and 2 is refused where 3 is accepted.
    oldVersion[4] = 2;
    EXPECT_FALSE(parseResponseInfo(oldVersion).has_value());

    Bytes payloadTooLong = good;
    // The size field does not count its own four bytes, so the full length claims four bytes more
    // than there are.
    put32(payloadTooLong, 0, static_cast<std::uint32_t>(good.size()));
    EXPECT_FALSE(parseResponseInfo(payloadTooLong).has_value());

    // The header text's length field (after flags, extra flags and three times) claims too much.
    Bytes headerTooLong = good;
    put32(headerTooLong, 4 + 4 + 4 + 24, 0x7ffffff0u);
    EXPECT_FALSE(parseResponseInfo(headerTooLong).has_value());

    Bytes negativeLength = good;
    // Read as a signed 32-bit number this is -16, which a check against an upper limit alone would
    // let through.
    put32(negativeLength, 4 + 4 + 4 + 24, 0xfffffff0u);
    EXPECT_FALSE(parseResponseInfo(negativeLength).has_value());

    // Two bytes are too few even for the payload size field.
    EXPECT_FALSE(parseResponseInfo(Bytes { 1, 0 }).has_value());
}

TEST(ResponseInfoTest, WithoutExtraFlagsTheHeadersFollowTheTwoTimes)
{
    // flags: version 3 only; request and response time; headers.
    Bytes pickle = { 0, 0, 0, 0, 3, 0, 0, 0 };
    // Sixteen bytes make two little-endian 64-bit times: 7 for the request and 0 for the response.
    for (int i = 0; i < 16; ++i)
        pickle.push_back(static_cast<std::uint8_t>(i == 0 ? 7 : 0));
    const std::string headers = "HTTP/1.1 204 No Content";
    // The length is 23, so it fits in the lowest byte; a header text of 256 bytes or more would
    // need the others too.
    pickle.insert(pickle.end(), { static_cast<std::uint8_t>(headers.size()), 0, 0, 0 });
    pickle.insert(pickle.end(), headers.begin(), headers.end());
    // Pads the 23 header bytes to 24, as pickled fields are aligned to four bytes.
    pickle.push_back(0);
    // Set last, when the total is known: 8 + 16 + 4 + 24 = 52 bytes, less the field's own 4, gives
    // 48.
    put32(pickle, 0, static_cast<std::uint32_t>(pickle.size() - 4));
    const auto info = parseResponseInfo(pickle);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->requestTime, 7);
    EXPECT_EQ(info->rawHeaders, headers);
}

TEST(SimpleSparseTest, RealSparseFileGivesItsRanges)
{
    SimpleSparseFile sparse;
    ASSERT_EQ(parseSimpleSparse(MemoryByteSource(bytesOf(fixtures::kRealSparseFile)), sparse, true).failureKind(),
        std::nullopt);
    EXPECT_EQ(sparse.key, "1/0/_dk_http://127.0.0.1 http://127.0.0.1 http://127.0.0.1:35359/media/big.bin");
    EXPECT_EQ(sparse.rangeCount, 3u);
    EXPECT_EQ(sparse.storedBytes, 1536u);
}

TEST(SimpleSparseTest, SumsRangesAndChecksTheirCrcsWhenAsked)
{
    const std::vector<writer::SparseRange> ranges = { { 0, std::string(1000, 'a') }, { 65536, std::string(24, 'b') } };
    const Bytes good = bytesOf(writer::simpleSparseFile(kKey, ranges));
    SimpleSparseFile sparse;
    ASSERT_EQ(parseSimpleSparse(MemoryByteSource(good), sparse, true).failureKind(), std::nullopt);
    EXPECT_EQ(sparse.key, kKey);
    EXPECT_EQ(sparse.rangeCount, 2u);
    // 1000 + 24: the gap between the first range's end and offset 65536 is not counted.
    EXPECT_EQ(sparse.storedBytes, 1024u);

    // The first range's data follows the 24-byte file header, the key and a 32-byte range header.
    const std::size_t firstData = 24 + kKey.size() + 32;
    Bytes flipped = good;
    flipped[firstData + 10] ^= 1;
    // Without the checksum pass the flipped data byte goes unnoticed, because sizes and range
    // headers are still right.
    EXPECT_EQ(parseSimpleSparse(MemoryByteSource(flipped), sparse, false).failureKind(), std::nullopt);
    EXPECT_EQ(parseSimpleSparse(MemoryByteSource(flipped), sparse, true).failureKind(), SimpleEntryError::BadBodyCrc);

    Bytes cut = good;
    // The last range still claims 24 bytes, but only 23 are left.
    cut.resize(cut.size() - 1);
    EXPECT_EQ(parseSimpleSparse(MemoryByteSource(cut), sparse).failureKind(), SimpleEntryError::BadStreamSize);

    Bytes badRangeMagic = good;
    // The first byte after the key opens the first range header, so this spoils the range's magic
    // and not the file's.
    badRangeMagic[24 + kKey.size()] ^= 1;
    EXPECT_EQ(parseSimpleSparse(MemoryByteSource(badRangeMagic), sparse).failureKind(), SimpleEntryError::BadMagic);

    Bytes entryVersion = good;
    put32(entryVersion, 8, 5); // an entry file is not a sparse file
    EXPECT_EQ(parseSimpleSparse(MemoryByteSource(entryVersion), sparse).failureKind(), SimpleEntryError::BadVersion);
}

TEST(SimpleIndexTest, RealIndexListsTheEntriesOfItsFolder)
{
    const auto index = parseSimpleIndex(bytesOf(fixtures::kRealIndex));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->entries().size(), 10u);
    EXPECT_EQ(index->cacheLastModified, 13441779704598429);
    // The hash is the number that the entry's file name a01bb67c504f4a30_0 spells in hex.
    const SimpleIndexEntry *image = index->find(0xa01bb67c504f4a30ULL);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->lastUsed, 13441779704000000);
    EXPECT_EQ(image->entrySize, 1024u);
    const SimpleIndexEntry *sparse = index->find(0xcf1e58f6fc0937a5ULL);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->entrySize, 1049344u);
    EXPECT_EQ(index->find(0x1234), nullptr);
}

TEST(SimpleIndexTest, DamagedIndexIsIgnored)
{
    const Bytes real = bytesOf(fixtures::kRealIndex);
    // The first three cases leave the stored checksum alone. The last two recompute it after the
    // change, so the count itself must be what gets the index refused.
    const std::vector<std::pair<const char *, std::function<void(Bytes &)>>> damages = {
        { "payload_byte_flipped", [](Bytes &b) { b[60] ^= 1; } },
        { "truncated", [](Bytes &b) { b.resize(b.size() - 4); } },
        { "empty", [](Bytes &b) { b.clear(); } },
        { "count_beyond_data_crc_fixed",
            [](Bytes &b) {
                // The index holds ten entries, so a count of 11 asks for one record more than
                // there is data.
                put32(b, 20, 11);
                // The checksum sits at offset 4 and covers everything from offset 8 on.
                const Bytes payload(b.begin() + 8, b.end());
                put32(
                    b, 4, static_cast<std::uint32_t>(crc32(0, payload.data(), static_cast<unsigned>(payload.size()))));
            } },
        { "huge_count_crc_fixed",
            [](Bytes &b) {
                // Offset 24 is the upper half of the 64-bit count at 20, which becomes
                // 0xffffffff0000000a. Even doubling that overflows 64 bits, so a size check that
                // multiplies the count could wrap round and pass.
                put32(b, 24, 0xffffffffu);
                const Bytes payload(b.begin() + 8, b.end());
                put32(
                    b, 4, static_cast<std::uint32_t>(crc32(0, payload.data(), static_cast<unsigned>(payload.size()))));
            } },
    };
    for (const auto &[name, damage] : damages) {
        Bytes bytes = real;
        damage(bytes);
        EXPECT_FALSE(parseSimpleIndex(bytes).has_value()) << name;
    }
}

TEST(SimpleIndexTest, FindsEveryEntryAndNothingElseHoweverHashesSpread)
{
    // The fixed seed gives the same hashes on every run, so a failure can be repeated.
    std::mt19937_64 random(7);
    // Uneven spreads are hard on a search that estimates a position from the hash value.
    // "clustered" puts 900 hashes at 0 to 2697 and 100 near the top of the range without wrapping;
    // "one_outlier" has the largest possible hash beside 999 small ones.
    const std::vector<std::pair<const char *, std::function<std::uint64_t(std::uint64_t)>>> spreads = {
        { "even", [&](std::uint64_t) { return random(); } },
        { "clustered", [&](std::uint64_t i) { return (i < 900 ? 0 : ~0ULL - 5000) + i * 3; } },
        { "one_outlier", [&](std::uint64_t i) { return i == 0 ? ~0ULL : i * 2; } },
    };
    for (const auto &[name, hashOf] : spreads) {
        std::vector<writer::IndexRecord> records;
        for (std::uint64_t i = 0; i < 1000; ++i)
            records.push_back({ hashOf(i), 1, 256 });
        const auto index = parseSimpleIndex(bytesOf(writer::simpleIndexFile(records, 1)));
        ASSERT_TRUE(index.has_value()) << name;
        for (const writer::IndexRecord &record : records) {
            const SimpleIndexEntry *found = index->find(record.hash);
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->hash, record.hash) << name;
            // A neighbour that is not in the index is not found.
            if (index->find(record.hash + 1) != nullptr) {
                // Finding the neighbour is right only if it was itself written as a record. For
                // the largest hash, adding one wraps to 0, which must be handled like any other
                // missing hash.
                EXPECT_NE(std::find_if(
                              records.begin(), records.end(), [&](const auto &r) { return r.hash == record.hash + 1; }),
                    records.end())
                    << name;
            }
        }
    }
}

TEST(SimpleIndexTest, WriterOutputReadsBack)
{
    // The records are given in descending order of hash, and the checks below expect the smaller
    // hash first.
    const Bytes bytes = bytesOf(writer::simpleIndexFile({ { 5, 13441779704000000, 300 }, { 2, 0, 10 } }, 42));
    const auto index = parseSimpleIndex(bytes);
    ASSERT_TRUE(index.has_value());
    ASSERT_EQ(index->entries().size(), 2u);
    EXPECT_EQ(index->entries()[0].hash, 2u);
    // Sizes read back as multiples of 256, rounded up: 300 becomes 512 and 10 becomes 256, which
    // together make the cache size of 768.
    EXPECT_EQ(index->find(5)->entrySize, 512u);
    EXPECT_EQ(index->cacheSize, 768u);
    EXPECT_EQ(index->cacheLastModified, 42);
}

// A cache key with the address and the site expected from it. The same list serves both
// parameterized tests.
struct KeyCase {
    const char *name;
    const char *key;
    const char *url;
    const char *topFrameSite = ""; // empty: the key serves every site
};

class CacheKeyTest : public testing::TestWithParam<KeyCase> { };

TEST_P(CacheKeyTest, GivesTheUrl)
{
    EXPECT_EQ(urlFromCacheKey(GetParam().key), GetParam().url);
}

TEST_P(CacheKeyTest, GivesTheTopFrameSiteItIsKeptFor)
{
    EXPECT_EQ(quillet::urlcache::chromium::topFrameSiteFromCacheKey(GetParam().key), GetParam().topFrameSite);
}

// The address is what follows the last blank of a "_dk_" key, and the site is the first one after
// the marker, without an "s_" or "cn_" in front. A key with no address after its blanks comes back
// unchanged and has no site. The bare address contains "1/2" to show that digits and slashes
// inside it are not taken for a key prefix.
INSTANTIATE_TEST_SUITE_P(Forms, CacheKeyTest,
    testing::Values(KeyCase { "double_keyed", "1/0/_dk_http://127.0.0.1 http://127.0.0.1 http://127.0.0.1:41079/page2",
                        "http://127.0.0.1:41079/page2", "http://127.0.0.1" },
        KeyCase { "cross_site_frame", "1/0/_dk_http://127.0.0.1 http://localhost http://localhost:41079/img/framed.png",
            "http://localhost:41079/img/framed.png", "http://127.0.0.1" },
        KeyCase { "subframe_document", "1/0/_dk_s_http://127.0.0.1 http://localhost http://localhost:41079/frame",
            "http://localhost:41079/frame", "http://127.0.0.1" },
        KeyCase { "cross_site_navigation", "1/0/_dk_cn_http://a.test http://a.test http://b.test/x", "http://b.test/x",
            "http://a.test" },
        KeyCase { "no_credentials_post", "0/17/_dk_http://a.test http://a.test http://a.test/form",
            "http://a.test/form", "http://a.test" },
        KeyCase { "legacy", "0/http://x.test/", "http://x.test/" },
        KeyCase { "bare_url", "http://x.test/a?b=1/2", "http://x.test/a?b=1/2" },
        KeyCase { "isolation_without_url", "1/0/_dk_nothing", "1/0/_dk_nothing" },
        KeyCase { "isolation_ending_in_blank", "1/0/_dk_a b ", "1/0/_dk_a b " }),
    [](const auto &param) { return std::string(param.param.name); });

TEST(CacheKeyTest, EachFileNameKeepsItsOwnText)
{
    // An entry's file name and its sparse file's name side by side: making
    // the second must not change the first.
    const quillet::urlcache::chromium::EntryFileName entry(0xabcdef0123456789ULL, '0');
    // Differs from the first name only in its suffix, so text shared between the two objects would
    // make the checks on the first one fail.
    const quillet::urlcache::chromium::EntryFileName sparse(0xabcdef0123456789ULL, 's');
    EXPECT_EQ(entry.view(), "abcdef0123456789_0");
    EXPECT_STREQ(entry.c_str(), "abcdef0123456789_0");
    EXPECT_EQ(sparse.view(), "abcdef0123456789_s");
}

TEST(CacheKeyTest, FileNameIsTheLittleEndianSha1Prefix)
{
    // The real entry of /img/a.png is stored as a01bb67c504f4a30_0.
    const std::string key = "1/0/_dk_http://127.0.0.1 http://127.0.0.1 http://127.0.0.1:41079/img/a.png";
    // The first eight digest bytes are read lowest byte first, so the name spells them backwards:
    // this digest begins 30 4a 4f 50 7c b6 1b a0.
    EXPECT_EQ(entryFileName(entryHashOfKey(key), '0'), "a01bb67c504f4a30_0");

    std::uint64_t hash = 0;
    char suffix = 0;
    // A name must be exactly sixteen lower-case hex digits, an underscore and one suffix
    // character. The refused names below each break this: capitals, fifteen digits, a dash, the
    // index file, a prefix and an extra character.
    ASSERT_TRUE(parseEntryFileName("00000000000000ff_s", hash, suffix));
    EXPECT_EQ(hash, 0xffu);
    EXPECT_EQ(suffix, 's');
    for (const char *bad : { "00000000000000FF_0", "0000000000000ff_0", "00000000000000ff-0", "index",
             "todelete_00000000000000ff_0", "00000000000000ff_0x" })
        EXPECT_FALSE(parseEntryFileName(bad, hash, suffix)) << bad;
}

} // namespace
