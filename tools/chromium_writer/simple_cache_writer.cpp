/*
 * Builds the bytes of simple-cache files in memory and leaves putting them on disk to writeFile.
 * The small put helpers append little-endian fields to a string, and the header and EOF helpers
 * combine them into records of 24 fixed bytes. storedHeaders yields the text that
 * responseInfoPickle embeds, and the entry, sparse and index builders each return one complete
 * file image. No state is kept between calls, so the caller has to keep the hashes and sizes it
 * passes for the index in step with the entries.
 */
#include "simple_cache_writer.h"

#include <urlcache/chromium/simple_crc.h>
#include <urlcache/chromium/super_fast_hash.h>

#include <QCryptographicHash>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quillet::writer {

namespace {

constexpr std::uint64_t kInitialMagic = 0xfcfb6d1ba7725c30ULL;
constexpr std::uint64_t kFinalMagic = 0xf4fa6f45970d41d8ULL;
constexpr std::uint64_t kSparseRangeMagic = 0xeb97bf016553676bULL;
constexpr std::uint64_t kIndexMagic = 0x656e74657220796fULL;

// Shifts out the low byte first, so the result is little-endian whatever the host's byte order:
// 0x80040003 becomes 03 00 04 80.
void put32(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void put64(std::string &out, std::uint64_t value)
{
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

void putPickleString(std::string &out, std::string_view text)
{
    put32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
    out.append((4 - text.size() % 4) % 4, '\0');
}

std::uint32_t crcOf(std::string_view bytes)
{
    return quillet::urlcache::chromium::simpleCrc32Of(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

// The key follows the 24 fixed bytes with no terminator or padding, so a reader finds its end only
// through the size field.
void putHeader(std::string &out, std::uint32_t version, std::string_view key)
{
    put64(out, kInitialMagic);
    put32(out, version);
    put32(out, static_cast<std::uint32_t>(key.size()));
    put32(out, urlcache::chromium::superFastHash(key));
    put32(out, 0);
    out.append(key);
}

void putEof(std::string &out, std::uint32_t flags, std::uint32_t crc, std::uint32_t streamSize)
{
    put64(out, kFinalMagic);
    put32(out, flags);
    put32(out, crc);
    put32(out, streamSize);
    put32(out, 0);
}

} // namespace

std::string storedHeaders(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &line : lines) {
        out += line;
        out += '\0';
    }
    out += '\0';
    return out;
}

std::string responseInfoPickle(
    std::int64_t requestTime1601, std::int64_t responseTime1601, std::string_view storedHeaderText)
{
    std::string payload;
    put32(payload, 0x80040003u); // version 3, connection info, extra flags
    put32(payload, 6); // proxy chain, original response time
    put64(payload, static_cast<std::uint64_t>(requestTime1601));
    put64(payload, static_cast<std::uint64_t>(responseTime1601));
    // The response time goes in again as the original response time announced by the extra flags.
    put64(payload, static_cast<std::uint64_t>(responseTime1601));
    putPickleString(payload, storedHeaderText);
    // The fields after the head exactly as Chromium 156 wrote them over plain
    // HTTP: peer address and port (a u16 padded to four bytes), connection
    // info, and the proxy chain of a direct connection.
    putPickleString(payload, "127.0.0.1");
    put32(payload, 8080);
    put32(payload, 1);
    put32(payload, 0xffffffffu);
    put32(payload, 0);
    std::string pickle;
    // The size field counts the payload alone, not its own four bytes.
    put32(pickle, static_cast<std::uint32_t>(payload.size()));
    return pickle + payload;
}

std::string simpleEntryFile(
    std::string_view key, std::string_view body, std::string_view stream0, EntryFileOptions options)
{
    std::string out;
    // Header 24, two EOF records 48, SHA-256 digest 32.
    out.reserve(24 + key.size() + body.size() + 48 + stream0.size() + 32);
    putHeader(out, 5, key);
    out.append(body);
    // The body's record states size 0; only the final record, for stream0, carries a real stream
    // size.
    putEof(out, options.crc ? 1 : 0, options.crc ? crcOf(body) : 0, 0);
    out.append(stream0);
    // The bits add up: CRC and key digest together give 3, neither gives 0.
    std::uint32_t flags = options.crc ? 1 : 0;
    if (options.keySha256) {
        flags |= 2;
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha256);
        out.append(digest.constData(), static_cast<std::size_t>(digest.size()));
    }
    putEof(out, flags, options.crc ? crcOf(stream0) : 0, static_cast<std::uint32_t>(stream0.size()));
    return out;
}

std::string simpleSparseFile(std::string_view key, const std::vector<SparseRange> &ranges)
{
    std::string out;
    putHeader(out, 9, key);
    // Each range is a 32-byte record directly followed by its data, in the caller's order;
    // overlaps are not checked.
    for (const SparseRange &range : ranges) {
        put64(out, kSparseRangeMagic);
        put64(out, range.offset);
        put64(out, range.data.size());
        put32(out, crcOf(range.data));
        put32(out, 0);
        out.append(range.data);
    }
    return out;
}

std::string simpleIndexFile(const std::vector<IndexRecord> &records, std::int64_t cacheLastModified1601)
{
    std::vector<IndexRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(), [](const IndexRecord &a, const IndexRecord &b) { return a.hash < b.hash; });
    std::string payload;
    std::uint64_t cacheSize = 0;
    // Totals the same rounded sizes that the records below carry: 1 counts as 256, 257 as 512.
    for (const IndexRecord &record : sorted)
        cacheSize += (record.entrySize + 255) / 256 * 256;
    put64(payload, kIndexMagic);
    put32(payload, 9);
    put64(payload, sorted.size());
    put64(payload, cacheSize);
    put32(payload, 2); // written by the idle timer
    for (const IndexRecord &record : sorted) {
        put64(payload, record.hash);
        put64(payload, static_cast<std::uint64_t>(record.lastUsed1601));
        // The shift leaves the low byte zero: 257 bytes make 2 blocks, stored as 512.
        put64(payload, ((record.entrySize + 255) / 256) << 8);
    }
    put64(payload, static_cast<std::uint64_t>(cacheLastModified1601));
    std::string out;
    // Size and CRC cover the finished payload, so nothing may be added to it after this point.
    put32(out, static_cast<std::uint32_t>(payload.size()));
    put32(out, crcOf(payload));
    return out + payload;
}

std::string fakeIndexFile()
{
    std::string out;
    put64(out, kInitialMagic);
    put32(out, 9);
    out.append(12, '\0');
    return out;
}

bool writeFile(const std::string &path, std::string_view bytes)
{
    // If fopen fails the pointer is null: fclose is not called and the && stops before fwrite.
    const std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

} // namespace quillet::writer
