// The NetworkCache record reader on records written by WebKitGTK 2.50.6
// (tests/data/webkit) and on damaged copies of them.

#include "network_cache_writer.h"
#include <files.h>
#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/webkit/network_cache_record.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

namespace {

using namespace quillet::urlcache;
using namespace quillet::urlcache::webkit;
namespace writer = quillet::webkitwriter;

// Converts the fixture's characters to unsigned bytes, the form that MemoryByteSource and the
// damage functions work on.
std::vector<std::uint8_t> fixture(const char *name)
{
    const std::string bytes = quillet::test_support::readFixture(std::string("webkit/") + name);
    return { bytes.begin(), bytes.end() };
}

// The outcome of one read. The error is empty on success, so it may be dereferenced only where ok
// is false; the fields of the record mean something only where ok is true.
struct Read {
    bool ok = false;
    std::optional<RecordError> error;
    NetworkCacheRecord record;
};

// The source and the scratch buffer end with this function while the record is returned, so the
// tests depend on the record holding nothing that points into either of them.
Read readRecord(const std::vector<std::uint8_t> &bytes)
{
    Read result;
    std::vector<std::uint8_t> scratch;
    const MemoryByteSource source(bytes);
    const RecordResult read = readNetworkCacheRecord(source, result.record, scratch);
    result.ok = read.ok();
    result.error = read.failureKind();
    return result;
}

// Where the fields of the real inline record lie (its key is 53 bytes long).
constexpr std::size_t kTimeStampAt = 0x5E;
// These offsets fit only the inline fixture, because the strings before them vary in length. The
// two sizes are 64-bit fields: the body size fills 0x96 to 0x9D, and the inline flag follows at
// 0x9E. Then come 20 bytes up to the header at 0xB3.
constexpr std::size_t kHeaderSizeAt = 0x7A;
constexpr std::size_t kBodySizeAt = 0x96;
constexpr std::size_t kInlineFlagAt = 0x9E;
constexpr std::size_t kHeaderAt = 0xB3;

// Copies with memcpy because a field need not be aligned: 0x7A, for example, is not a multiple of
// 8. There is no bounds check, so at + sizeof(T) must lie within the vector. Name T explicitly, as
// a plain literal such as 583 would be taken as an int and overwrite only four of the eight bytes.
template <typename T> void put(std::vector<std::uint8_t> &bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

TEST(NetworkCacheRecord, ReadsARealRecordWithItsBodyInline)
{
    const std::vector<std::uint8_t> bytes = fixture("inline-page");
    const Read read = readRecord(bytes);
    // The message is evaluated only when the assertion fails, which is the one case where error
    // holds a value.
    ASSERT_TRUE(read.ok) << int(*read.error);
    const NetworkCacheRecord &r = read.record;
    EXPECT_EQ(r.version, 17u);
    EXPECT_EQ(r.partition, "");
    EXPECT_EQ(r.type, "Resource");
    EXPECT_EQ(r.identifier, "http://127.0.0.1:37019/");
    EXPECT_FALSE(r.hasRange);
    EXPECT_EQ(hexName(r.keyHash), "CE46A463CDF77AA73D0049F1B51F8DA74A0E6DDE");
    EXPECT_EQ(hexName(r.partitionHash), "C28A92802CE89B2BDFD22DBBA36BFCDE2DE218A2");
    EXPECT_TRUE(r.isBodyInline);
    EXPECT_EQ(r.headerSize, 434u);
    EXPECT_EQ(r.bodySize, 582u);
    // The expected value is the moment in the Date header below, as Unix seconds. The time stamp
    // is a field of its own and not a copy of that header, hence the tolerance of a minute.
    EXPECT_NEAR(r.timeStamp, 1797327757.0, 60.0);
    EXPECT_EQ(r.timeStampMicros() / 1000000, std::int64_t(r.timeStamp));
    EXPECT_TRUE(r.responseHead.starts_with("HTTP/1.1 200 OK\r\nDate: Tue, 15 Dec 2026 09:42:37 GMT\r\n"))
        << r.responseHead;
    EXPECT_NE(r.responseHead.find("\r\nCache-Control: no-cache\r\n"), std::string::npos);
    // The comparison is sensitive to case: the upper-case name matches and the same digits in
    // lower case do not.
    EXPECT_TRUE(isHexNameOf("CE46A463CDF77AA73D0049F1B51F8DA74A0E6DDE", r.keyHash));
    EXPECT_FALSE(isHexNameOf("ce46a463cdf77aa73d0049f1b51f8da74a0e6dde", r.keyHash));
}

TEST(NetworkCacheRecord, ReadsRangeAndSubResourceRecords)
{
    const Read range = readRecord(fixture("range-blob"));
    ASSERT_TRUE(range.ok);
    EXPECT_EQ(range.record.identifier, "http://127.0.0.1:37019/media/big.bin");
    EXPECT_TRUE(range.record.hasRange);
    EXPECT_FALSE(range.record.isBodyInline);
    // The size describes the body even though its bytes are not in this record.
    EXPECT_EQ(range.record.bodySize, 65536u);
    EXPECT_TRUE(range.record.responseHead.starts_with("HTTP/1.1 206 "));

    const Read sub = readRecord(fixture("subresources"));
    ASSERT_TRUE(sub.ok);
    EXPECT_EQ(sub.record.type, "SubResources");
    EXPECT_EQ(sub.record.identifier, "http://127.0.0.1:37019/");
}

// The writer the tests and benchmarks use lays records out as WebKit does:
// with WebKit's salt and the real record's fields it writes the same bytes,
// except for the two integrity checksums it does not compute.
TEST(NetworkCacheRecord, WriterMatchesARealRecord)
{
    const std::vector<std::uint8_t> real = fixture("inline-page");
    const std::vector<std::uint8_t> saltBytes = fixture("salt");
    const NetworkCacheRecord r = readRecord(real).record;
    writer::Salt salt {};
    // Copies as many bytes as the salt type holds, so the fixture must be at least that long.
    std::memcpy(salt.data(), saltBytes.data(), salt.size());

    writer::CachedResponse response;
    response.identifier = r.identifier;
    response.timeStamp = r.timeStamp;
    // An inline body is the last part of the record, so the final bodySize bytes, here 582, are
    // the body.
    response.body.assign(real.end() - std::ptrdiff_t(r.bodySize), real.end());
    // The header lines after the status line, as the record holds them.
    std::string_view lines(r.responseHead);
    // The status line goes because the response takes only name and value pairs.
    lines.remove_prefix(lines.find("\r\n") + 2);
    // Splits each line at its first ": ", so "Cache-Control: no-cache" becomes the pair
    // Cache-Control and no-cache. The order of the lines is kept, which the byte comparison needs.
    // The loop relies on every line ending in CRLF and on no blank line closing the head, since a
    // blank line has no separator to split at.
    while (!lines.empty()) {
        const std::size_t end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        const std::size_t colon = line.find(": ");
        response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
        lines.remove_prefix(end + 2);
    }
    QTemporaryDir folder;
    const writer::NetworkCacheWriter cache(folder.path().toStdString(), salt);
    const std::vector<std::uint8_t> written = cache.encode(response, true);
    // This has to be fatal: same() reads the written record at offsets taken from the real one and
    // would run past its end if it were shorter.
    ASSERT_EQ(written.size(), real.size());

    // Compares the half-open range from from up to, but not including, to at the same offsets in
    // both records.
    const auto same = [&](std::size_t from, std::size_t to) {
        return std::equal(real.begin() + std::ptrdiff_t(from), real.begin() + std::ptrdiff_t(to),
            written.begin() + std::ptrdiff_t(from));
    };
    const std::size_t headerEnd = kHeaderAt + r.headerSize;
    // The stretches between the compared ranges are left out: 20 bytes from 0x66, after the
    // eight-byte time stamp, 20 bytes from 0x9F, after the inline flag, and the last 20 bytes of
    // the header.
    EXPECT_TRUE(same(0, kTimeStampAt + 8)) << "key, its hashes and the time stamp";
    EXPECT_TRUE(same(kHeaderSizeAt, kInlineFlagAt + 1)) << "sizes and the body hash";
    EXPECT_TRUE(same(kHeaderAt, headerEnd - 20)) << "the encoded response";
    EXPECT_TRUE(same(headerEnd, real.size())) << "the body";
}

TEST(NetworkCacheRecord, ReadsLatin1TextAsUtf8)
{
    QTemporaryDir folder;
    const writer::NetworkCacheWriter cache(folder.path().toStdString());
    writer::CachedResponse response;
    // The byte E9 is é in Latin-1 and must come out as the two bytes C3 A9 in UTF-8; E0 likewise
    // becomes C3 A0.
    response.identifier = "http://127.0.0.1/caf\xE9";
    response.headers = { { "X-Name", "d\xE9j\xE0" } };
    const Read read = readRecord(cache.encode(response, true));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.record.identifier, "http://127.0.0.1/caf\xC3\xA9");
    EXPECT_NE(read.record.responseHead.find("X-Name: d\xC3\xA9j\xC3\xA0\r\n"), std::string::npos);
}

// A listing reads only the header lines that the times come from; the times
// are those of the whole response, whatever the names' case.
TEST(NetworkCacheRecord, ReadForItsTimesTheRecordGivesTheTimesOfTheWholeResponse)
{
    QTemporaryDir folder;
    const writer::NetworkCacheWriter cache(folder.path().toStdString());
    writer::CachedResponse response;
    response.identifier = "http://127.0.0.1/page";
    response.timeStamp = 1700000000.0;
    // The odd spellings DATE and cache-control test matching without regard to case. The 3000-byte
    // X-Long puts three of the time headers behind a long line that has to be skipped. max-age and
    // Expires disagree: 600 seconds after DATE against an hour and three quarters, so dropping
    // either line could change the expiry.
    response.headers = { { "Content-Type", "text/html" }, { "DATE", "Tue, 14 Nov 2023 22:13:20 GMT" },
        { "X-Long", std::string(3000, 'x') }, { "cache-control", "public, max-age=600" },
        { "Last-Modified", "Mon, 13 Nov 2023 10:00:00 GMT" }, { "Expires", "Wed, 15 Nov 2023 00:00:00 GMT" },
        { "Server", "loopback" } };
    // One record with awkward headers from the writer, and one real record.
    std::vector<std::uint8_t> records[] = { cache.encode(response, true), fixture("inline-page") };
    for (const std::vector<std::uint8_t> &bytes : records) {
        const MemoryByteSource source(bytes);
        std::vector<std::uint8_t> scratch;
        NetworkCacheRecord all, times;
        ASSERT_TRUE(readNetworkCacheRecord(source, all, scratch, HeadLines::All));
        // The same scratch buffer serves both reads, so what the first one left in it must not
        // affect the second.
        ASSERT_TRUE(readNetworkCacheRecord(source, times, scratch, HeadLines::Times));
        const std::int64_t stored = all.timeStampMicros();
        // Both calls get the same stored time, so any difference between the results comes from
        // the header text alone.
        const HttpResponseHead::Times whole = HttpResponseHead::timesOf(all.responseHead, stored);
        const HttpResponseHead::Times read = HttpResponseHead::timesOf(times.responseHead, stored);
        EXPECT_EQ(read.lastModified, whole.lastModified);
        EXPECT_EQ(read.expiry, whole.expiry);
        // Equal times would prove little if both heads were the same text, so the shorter one must
        // really have dropped lines.
        EXPECT_LT(times.responseHead.size(), all.responseHead.size());
        EXPECT_EQ(times.responseHead.find("Content-Type"), std::string::npos);
    }
    // Binding the reference to a member of the returned temporary extends the life of the whole
    // Read to the end of the test.
    const NetworkCacheRecord &generated = readRecord(records[0]).record;
    // Rules out that the comparison in the loop held for the generated record only because both
    // sides were empty.
    ASSERT_TRUE(HttpResponseHead::timesOf(generated.responseHead, generated.timeStampMicros()).lastModified);
}

// WebKit writes a string with characters beyond Latin-1 as UTF-16.
TEST(NetworkCacheRecord, ReadsUtf16TextAsUtf8)
{
    std::vector<std::uint8_t> bytes = fixture("inline-page");
    // The sum is 4 bytes of version, 4 + 1 for the length and flag of the empty partition, and 4 +
    // 1 + 8 for "Resource", which makes 22.
    constexpr std::size_t kIdentifierAt = 22; // after the version, the empty partition and "Resource"
    // Length, flag and the 23 characters of the address end the old string at offset 50.
    constexpr std::size_t kIdentifierEnd = kIdentifierAt + 4 + 1 + 23;
    std::u16string text = u"http://127.0.0.1:37019/\u00E9\U0001F600";
    text.push_back(u'\xD800'); // a lone surrogate
    std::vector<std::uint8_t> utf16;
    // The length counts UTF-16 code units and not bytes or characters: 23 for the address, 1 for
    // é, 2 for the surrogate pair and 1 for the lone surrogate, 27 in all.
    const auto units = static_cast<std::uint32_t>(text.size());
    utf16.insert(utf16.end(), reinterpret_cast<const std::uint8_t *>(&units),
        reinterpret_cast<const std::uint8_t *>(&units) + 4);
    utf16.push_back(0); // not 8-bit
    for (const char16_t unit : text) {
        // The low byte goes first, so U+00E9 is stored as E9 00.
        utf16.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.erase(bytes.begin() + kIdentifierAt, bytes.begin() + kIdentifierEnd);
    // The new string is longer, so the offsets declared near the top no longer fit these bytes.
    // The hashes in the record still belong to the old address, and the read is expected to
    // succeed all the same.
    bytes.insert(bytes.begin() + kIdentifierAt, utf16.begin(), utf16.end());
    const Read read = readRecord(bytes);
    ASSERT_TRUE(read.ok) << int(*read.error);
    // é takes two bytes in UTF-8 and the surrogate pair joins into one character of four, while
    // the lone surrogate, which has no UTF-8 form, turns into U+FFFD.
    EXPECT_EQ(read.record.identifier, "http://127.0.0.1:37019/\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_FALSE(read.record.responseHead.empty());
}

// However long its key, a record is read: past the first read, and in a
// file larger than any header is allowed to be (a big inline body).
TEST(NetworkCacheRecord, ReadsKeysOfAnyLengthInFilesOfAnySize)
{
    const struct {
        std::size_t keyLength;
        std::size_t bodyLength;
    } cases[] = {
        { 100, 100 }, { 6000, 100 }, // the key beyond the first read
        { 6000, 300 * 1024 }, // and the file beyond the largest header
        { 200 * 1024, 400 * 1024 }, // a URL of 200 KB in a file of 600 KB
        { 2 * 1024 * 1024, 10 }, // the longest URL an engine keeps
    };
    QTemporaryDir folder;
    const writer::NetworkCacheWriter cache(folder.path().toStdString());
    const std::string file = folder.filePath("record").toStdString();
    for (const auto &c : cases) {
        writer::CachedResponse response;
        // The fixed start adds 17 characters, so a keyLength of 100 gives an address of 117.
        response.identifier = "http://127.0.0.1/" + std::string(c.keyLength, 'k');
        response.body.assign(c.bodyLength, 'b');
        const std::vector<std::uint8_t> bytes = cache.encode(response, true);
        const Read read = readRecord(bytes);
        ASSERT_TRUE(read.ok) << c.keyLength << "/" << c.bodyLength << ": " << int(*read.error);
        EXPECT_EQ(read.record.identifier, response.identifier);
        EXPECT_EQ(read.record.bodySize, c.bodyLength);

        // From a file of which a listing holds the first page only: the rest is read on.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Given to the source as its buffer. From a keyLength of 6000 on, the key alone is longer
        // than these 4096 bytes, so the sizes behind it can only come from a further read.
        std::array<std::uint8_t, 4096> firstPage {};
        const FileByteSource source(AT_FDCWD, file.c_str(), firstPage);
        ASSERT_TRUE(source.isOpen());
        std::vector<std::uint8_t> scratch;
        NetworkCacheRecord fromFile;
        ASSERT_TRUE(readNetworkCacheRecord(source, fromFile, scratch, HeadLines::Times)) << c.keyLength;
        EXPECT_EQ(fromFile.identifier, response.identifier);
        EXPECT_EQ(fromFile.bodySize, c.bodyLength);
        // A read for the times may hold fewer lines, so its head is compared with the beginning of
        // the full one.
        EXPECT_EQ(fromFile.responseHead, read.record.responseHead.substr(0, fromFile.responseHead.size()));
    }
}

TEST(NetworkCacheRecord, EveryCutShortRecordIsRefused)
{
    for (const char *name : { "inline-page", "range-blob" }) {
        const std::vector<std::uint8_t> bytes = fixture(name);
        // Tries every length from zero up to one byte less than the whole. Each attempt gets a
        // vector of exactly that size, so the reader sees the cut as the end of the data. The
        // inline record is also cut within its body, while the range record keeps its body
        // elsewhere.
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            const Read read
                = readRecord(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)));
            EXPECT_FALSE(read.ok) << name << " cut to " << size;
        }
    }
}

TEST(NetworkCacheRecord, DamagedFieldsAreRefused)
{
    const std::vector<std::uint8_t> real = fixture("inline-page");
    // Offset 4 is the length of the partition and offset 8 its 8-bit flag. The huge body size is
    // chosen to wrap: the body starts at 179 + 434 = 613, and adding 2^64 - 11 to that gives 602
    // in 64 bits, which looks harmless unless the reader guards the sum. With the inline flag off,
    // the 582 bytes after the header belong to nothing.
    const struct {
        const char *name;
        // A lambda without captures converts to this function pointer, which also settles the type
        // of its auto parameter.
        void (*damage)(std::vector<std::uint8_t> &);
        RecordError error;
    } cases[] = {
        { "version 15", [](auto &b) { put<std::uint32_t>(b, 0, 15); }, RecordError::BadVersion },
        { "version 18", [](auto &b) { put<std::uint32_t>(b, 0, 18); }, RecordError::BadVersion },
        { "partition longer than the file", [](auto &b) { put<std::uint32_t>(b, 4, 0x7FFFFFF0); },
            RecordError::BadString },
        { "8-bit flag not a bool", [](auto &b) { b[8] = 2; }, RecordError::BadString },
        { "header larger than the file", [](auto &b) { put<std::uint64_t>(b, kHeaderSizeAt, ~0ull); },
            RecordError::BadSize },
        { "body one byte longer", [](auto &b) { put<std::uint64_t>(b, kBodySizeAt, 583); }, RecordError::BadSize },
        { "body huge", [](auto &b) { put<std::uint64_t>(b, kBodySizeAt, ~0ull - 10); }, RecordError::BadSize },
        { "inline flag off", [](auto &b) { b[kInlineFlagAt] = 0; }, RecordError::BadSize },
        { "inline flag not a bool", [](auto &b) { b[kInlineFlagAt] = 7; }, RecordError::Truncated },
    };
    for (const auto &c : cases) {
        // Each case damages a fresh copy, so the expected error stems from one change alone.
        std::vector<std::uint8_t> bytes = real;
        c.damage(bytes);
        const Read read = readRecord(bytes);
        EXPECT_FALSE(read.ok) << c.name;
        // An optional without a value compares unequal to any error, so this is well defined even
        // if the read succeeded.
        EXPECT_EQ(read.error, c.error) << c.name;
    }
}

// A response that cannot be read costs the entry its times, never the entry.
TEST(NetworkCacheRecord, UnreadableResponseLeavesTheRecord)
{
    std::vector<std::uint8_t> bytes = fixture("inline-page");
    // The header count, after the response URL, MIME type, length and three strings.
    const std::size_t countAt = 0xFF;
    // Confirms that the offset really hits the count, whose low byte comes first, before it is
    // overwritten. With another fixture the test stops here instead of damaging some other field.
    ASSERT_EQ(bytes[countAt], 6);
    // A count this large exceeds what the header could hold, so the reader must not trust it for a
    // loop or an allocation.
    put<std::uint64_t>(bytes, countAt, 0x00FFFFFFFFFFFFFFull);
    const Read read = readRecord(bytes);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.record.identifier, "http://127.0.0.1:37019/");
    EXPECT_TRUE(read.record.responseHead.empty());

    // Starts again from an undamaged record, so the second case does not inherit the broken count.
    bytes = fixture("inline-page");
    bytes[kHeaderAt] = 1; // a null response
    EXPECT_TRUE(readRecord(bytes).ok);
    EXPECT_TRUE(readRecord(bytes).record.responseHead.empty());
}

TEST(NetworkCacheRecord, TimeStampsOutsideTheCalendarCountAsUnknown)
{
    NetworkCacheRecord r;
    // Zero stands for unknown. The values 1e300, NaN and infinity have no 64-bit count of
    // microseconds, and converting them without a range check would be undefined behaviour.
    for (const double bad : { 0.0, -1.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity() }) {
        r.timeStamp = bad;
        EXPECT_EQ(r.timeStampMicros(), 0) << bad;
    }
    // The half second is exact in binary, so the result can be compared for equality: 1797327757.5
    // times a million.
    r.timeStamp = 1797327757.5;
    EXPECT_EQ(r.timeStampMicros(), 1797327757500000);
}

} // namespace
