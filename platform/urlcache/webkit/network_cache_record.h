#pragma once
// One record file of WebKit's network cache (NetworkCache storage versions 16
// and 17), `<WebKitCache>/Version N/Records/<partition hash>/<type>/<key hash>`.
//
// Everything is WTF persistence encoding: little-endian numbers of native
// width; a string is a u32 length (0xFFFFFFFF for a null string, nothing
// follows) then a u8 "8-bit" flag and `length` Latin-1 bytes or `length`
// UTF-16LE code units. The file is
//
//   u32 version · key: String partition, String type, String identifier,
//   String range, 20-byte key hash, 20-byte partition hash · f64 time stamp
//   (seconds since 1970) · 20-byte header hash · u64 header size · 20-byte
//   body hash · u64 body size · u8 body inline · 20-byte checksum
//   · header (header size bytes) · body (body size bytes, when inline)
//
// A body kept out of line is the file `<key hash>-blob` beside the record, a
// hard link to `Blobs/<body hash>`. The header is the encoded response:
//
//   u8 null flag · String url · String MIME type · i64 expected length
//   · String text encoding · String status text · String HTTP version
//   · u64 header count · that many (String name, String value) · u16 status
//   · more that a listing does not need
//
// Only the fields up to the status code are read; the response layout after
// them changed between releases.

#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/result.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

// The storage versions whose record layout this reader knows.
inline constexpr std::uint32_t kOldestCacheVersion = 16;
inline constexpr std::uint32_t kNewestCacheVersion = 17;

using Sha1Digest = std::array<std::uint8_t, 20>;

struct NetworkCacheRecord {
    std::uint32_t version = 0;
    std::string partition; // the top-level site the entry is kept for; empty without partitioning
    std::string type; // "Resource" for a response
    std::string identifier; // the request URL without its fragment
    bool hasRange = false; // the entry holds one byte range of the resource
    Sha1Digest keyHash {}; // the record's file name
    Sha1Digest partitionHash {}; // the name of its partition folder
    Sha1Digest bodyHash {}; // the name of the shared body under Blobs/
    double timeStamp = 0; // when the response was stored, seconds since 1970
    std::uint64_t headerSize = 0;
    std::uint64_t bodySize = 0;
    bool isBodyInline = false;
    // The response's status line and header lines, one per line, as text for
    // HttpResponseHead; empty when the header could not be read.
    std::string responseHead;

    // The time stamp in microseconds since 1970; 0 when it is not a plausible time.
    std::int64_t timeStampMicros() const;
};

enum class RecordError {
    Truncated, // a field runs past the end of the file
    BadVersion, // not a storage version this reader knows
    BadString, // a string with an impossible length or flag
    BadSize, // header and body sizes do not add up to the file's size
    HeadTooLarge, // the header is larger than a response head may be (reading a response only)
};

// Whether a record was read, and if not, why.
using RecordResult = Result<void, RecordError>;

// Which header lines responseHead takes: all of them, or only those the
// response's times come from (Date, Expires, Last-Modified, Cache-Control),
// all that a listing asks of it.
enum class HeadLines { All, Times };

// Reads the record in `file`. `scratch` keeps its buffer from one record to
// the next. Strings come out as UTF-8. Fails when the record's metadata is
// not valid; a header that cannot be read only leaves `responseHead` empty.
RecordResult readNetworkCacheRecord(const ByteSource &file, NetworkCacheRecord &record,
    std::vector<std::uint8_t> &scratch, HeadLines lines = HeadLines::All);

// The 40 upper-case hex digits WebKit names files by.
std::string hexName(const Sha1Digest &digest);
// Whether `name` is exactly the hex name of `digest`.
bool isHexNameOf(std::string_view name, const Sha1Digest &digest);

} // namespace quillet::urlcache::webkit
