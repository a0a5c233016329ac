#include "network_cache_record.h"

#include <urlcache/kit/http_response_head.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

namespace quillet::urlcache::webkit {

static_assert(std::endian::native == std::endian::little, "WebKit writes its cache in the host's byte order");

namespace {

constexpr std::uint32_t kNullStringLength = 0xFFFFFFFFu;
// Bytes read with the first read call: a whole typical record, metadata,
// header and a small inline body.
constexpr std::size_t kFirstRead = 4096;
// The key (partition, type and identifier) is read up to this far into the
// file: engines cut URLs at 2 MiB, in UTF-16 at most twice that.
constexpr std::uint64_t kMaxKeyRead = std::uint64_t { 5 } * 1024 * 1024;
// The smallest encoding of one header: two empty strings.
constexpr std::size_t kMinHeaderPairBytes = std::size_t { 2 } * (4 + 1);

void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void appendLatin1(std::string &out, std::span<const std::uint8_t> bytes)
{
    // Nearly always plain ASCII, which is UTF-8 as it stands.
    const auto wide = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte >= 0x80; });
    out.append(reinterpret_cast<const char *>(bytes.data()), static_cast<std::size_t>(wide - bytes.begin()));
    for (auto it = wide; it != bytes.end(); ++it) {
        if (*it < 0x80)
            out.push_back(static_cast<char>(*it));
        else
            appendUtf8(out, *it);
    }
}

void appendUtf16(std::string &out, std::span<const std::uint8_t> bytes)
{
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t unit = std::uint32_t(bytes[2 * i]) | std::uint32_t(bytes[2 * i + 1]) << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const std::uint32_t low = std::uint32_t(bytes[2 * i + 2]) | std::uint32_t(bytes[2 * i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000)
            unit = 0xFFFD; // a lone surrogate
        appendUtf8(out, unit);
    }
}

// Reads WTF persistence values from a byte range, checking every length
// against what is left.
class PersistentReader {
public:
    explicit PersistentReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size() - m_position; }

    template <typename T> bool number(T &out)
    {
        if (remaining() < sizeof(T))
            return false;
        std::memcpy(&out, m_bytes.data() + m_position, sizeof(T));
        m_position += sizeof(T);
        return true;
    }
    bool boolean(bool &out)
    {
        std::uint8_t byte = 0;
        if (!number(byte) || byte > 1)
            return false;
        out = byte != 0;
        return true;
    }
    bool digest(Sha1Digest &out)
    {
        if (remaining() < out.size())
            return false;
        std::memcpy(out.data(), m_bytes.data() + m_position, out.size());
        m_position += out.size();
        return true;
    }
    bool skip(std::size_t bytes)
    {
        if (remaining() < bytes)
            return false;
        m_position += bytes;
        return true;
    }
    // Appends the string as UTF-8 to `out` (when not null); `isNull` tells a
    // null string from an empty one.
    bool string(std::string *out, bool *isNull = nullptr)
    {
        std::uint32_t length = 0;
        if (!number(length))
            return false;
        if (isNull != nullptr)
            *isNull = length == kNullStringLength;
        if (length == kNullStringLength)
            return true;
        bool is8Bit = false;
        if (!boolean(is8Bit))
            return false;
        const std::uint64_t bytes = is8Bit ? std::uint64_t(length) : 2 * std::uint64_t(length);
        if (remaining() < bytes)
            return false;
        const std::span<const std::uint8_t> text = m_bytes.subspan(m_position, static_cast<std::size_t>(bytes));
        m_position += static_cast<std::size_t>(bytes);
        if (out != nullptr) {
            if (is8Bit)
                appendLatin1(*out, text);
            else
                appendUtf16(*out, text);
        }
        return true;
    }

    // The encoded bytes of a string that is not null, without decoding them.
    bool rawString(std::span<const std::uint8_t> &text, bool &is8Bit)
    {
        std::uint32_t length = 0;
        if (!number(length) || length == kNullStringLength || !boolean(is8Bit))
            return false;
        const std::uint64_t bytes = is8Bit ? std::uint64_t(length) : 2 * std::uint64_t(length);
        if (remaining() < bytes)
            return false;
        text = m_bytes.subspan(m_position, static_cast<std::size_t>(bytes));
        m_position += static_cast<std::size_t>(bytes);
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// Whether a header's name is one that the times of a response come from.
bool namesATime(std::span<const std::uint8_t> name, bool is8Bit)
{
    if (!is8Bit) {
        // Names are ASCII; one stored in UTF-16 is rare enough to decode.
        std::string decoded;
        appendUtf16(decoded, name);
        return HttpResponseHead::namesATime(decoded);
    }
    return HttpResponseHead::namesATime(std::string_view(reinterpret_cast<const char *>(name.data()), name.size()));
}

// A header line must stay one line whatever a damaged record holds.
void appendHeaderText(std::string &out, std::size_t from)
{
    for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n' || out[i] == '\0')
            out[i] = ' ';
    }
}

// Reads the response up to its status code into record.responseHead: with
// `lines` Times, only the header lines its times come from.
bool readResponseHead(std::span<const std::uint8_t> header, HeadLines lines, std::string &head)
{
    PersistentReader in(header);
    std::uint8_t isNull = 1;
    if (!in.number(isNull) || isNull != 0)
        return false;
    std::int64_t expectedLength = 0;
    if (!in.string(nullptr) || !in.string(nullptr) || !in.number(expectedLength) || !in.string(nullptr))
        return false;
    // The status line, "<version> 000 <status text>"; the code follows the headers.
    std::string statusText;
    if (!in.string(&statusText))
        return false;
    head.clear();
    if (!in.string(&head))
        return false;
    if (head.empty())
        head = "HTTP/1.1";
    const std::size_t codeAt = head.size() + 1;
    head.append(" 000 ").append(statusText);
    appendHeaderText(head, 0);
    head.append("\r\n");

    std::uint64_t count = 0;
    if (!in.number(count) || count > in.remaining() / kMinHeaderPairBytes)
        return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t lineStart = head.size();
        if (lines == HeadLines::Times) {
            // A listing reads every record: the other lines are passed over undecoded.
            std::span<const std::uint8_t> name;
            bool is8Bit = false;
            if (!in.rawString(name, is8Bit))
                return false;
            if (!namesATime(name, is8Bit)) {
                if (!in.string(nullptr))
                    return false;
                continue;
            }
            if (is8Bit)
                appendLatin1(head, name);
            else
                appendUtf16(head, name);
        } else if (!in.string(&head)) {
            return false;
        }
        head.append(": ");
        if (!in.string(&head))
            return false;
        appendHeaderText(head, lineStart);
        head.append("\r\n");
    }
    std::uint16_t status = 0;
    if (in.number(status) && status <= 999) {
        head[codeAt] = static_cast<char>('0' + status / 100);
        head[codeAt + 1] = static_cast<char>('0' + status / 10 % 10);
        head[codeAt + 2] = static_cast<char>('0' + status % 10);
    }
    return true;
}

} // namespace

std::int64_t NetworkCacheRecord::timeStampMicros() const
{
    // Up to the year 9999; anything else is damage.
    constexpr double kLatest = 253402300799.0;
    if (!std::isfinite(timeStamp) || timeStamp <= 0 || timeStamp > kLatest)
        return 0;
    return static_cast<std::int64_t>(std::llround(timeStamp * 1e6));
}

namespace {

// Reads the metadata from the start of the file in `bytes`; the position of
// the header on success.
RecordResult readMetadata(std::span<const std::uint8_t> bytes, NetworkCacheRecord &record, std::uint64_t &headerOffset)
{
    PersistentReader in(bytes);
    if (!in.number(record.version))
        return RecordError::Truncated;
    if (record.version < kOldestCacheVersion || record.version > kNewestCacheVersion)
        return RecordError::BadVersion;
    record.partition.clear();
    record.type.clear();
    record.identifier.clear();
    bool rangeIsNull = true;
    if (!in.string(&record.partition) || !in.string(&record.type) || !in.string(&record.identifier)
        || !in.string(nullptr, &rangeIsNull))
        return RecordError::BadString;
    record.hasRange = !rangeIsNull;
    Sha1Digest headerHash {}, checksum {};
    if (!in.digest(record.keyHash) || !in.digest(record.partitionHash) || !in.number(record.timeStamp)
        || !in.digest(headerHash) || !in.number(record.headerSize) || !in.digest(record.bodyHash)
        || !in.number(record.bodySize) || !in.boolean(record.isBodyInline) || !in.digest(checksum))
        return RecordError::Truncated;
    headerOffset = in.position();
    return {};
}

// Makes `bytes` the first `length` bytes of `file`: those it holds already
// where they suffice, else a copy in `scratch`.
bool firstBytes(const ByteSource &file, std::size_t length, std::vector<std::uint8_t> &scratch,
    std::span<const std::uint8_t> &bytes)
{
    if (const std::span<const std::uint8_t> head = file.head(); head.size() >= length) {
        bytes = head.first(length);
        return true;
    }
    scratch.resize(length);
    if (!file.read(0, scratch))
        return false;
    bytes = scratch;
    return true;
}

} // namespace

RecordResult readNetworkCacheRecord(
    const ByteSource &file, NetworkCacheRecord &record, std::vector<std::uint8_t> &scratch, HeadLines lines)
{
    record.responseHead.clear();
    const std::uint64_t fileSize = file.size();
    std::span<const std::uint8_t> bytes;
    if (!firstBytes(file, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kFirstRead)), scratch, bytes))
        return RecordError::Truncated;
    std::uint64_t headerOffset = 0;
    RecordResult metadata = readMetadata(bytes, record, headerOffset);
    // A key longer than the first read (a long URL): read on, four times as
    // much each time, up to the longest key a record can hold. A damaged
    // length costs at most that much.
    while (!metadata && metadata.failure().kind != RecordError::BadVersion && bytes.size() < fileSize
        && bytes.size() < kMaxKeyRead) {
        const auto length
            = static_cast<std::size_t>(std::min<std::uint64_t>({ fileSize, kMaxKeyRead, bytes.size() * 4 }));
        if (!firstBytes(file, length, scratch, bytes))
            return RecordError::Truncated;
        metadata = readMetadata(bytes, record, headerOffset);
    }
    if (!metadata)
        return metadata;

    // Every size is checked against the file before it is added to anything.
    if (record.headerSize > fileSize - headerOffset)
        return RecordError::BadSize;
    const std::uint64_t afterHeader = headerOffset + record.headerSize;
    if (record.isBodyInline ? record.bodySize != fileSize - afterHeader : afterHeader != fileSize)
        return RecordError::BadSize;

    // A header over the cap of every response head is not read; the record
    // is still listed, without the times its head would give.
    if (record.headerSize > kMaxResponseHeadSize)
        return {};
    if (afterHeader > bytes.size() && !firstBytes(file, static_cast<std::size_t>(afterHeader), scratch, bytes))
        return RecordError::Truncated;
    const auto header
        = bytes.subspan(static_cast<std::size_t>(headerOffset), static_cast<std::size_t>(record.headerSize));
    if (!readResponseHead(header, lines, record.responseHead))
        record.responseHead.clear();
    return {};
}

std::string hexName(const Sha1Digest &digest)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        name[2 * i] = kDigits[digest[i] >> 4];
        name[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return name;
}

bool isHexNameOf(std::string_view name, const Sha1Digest &digest)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    if (name.size() != digest.size() * 2)
        return false;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        if (name[2 * i] != kDigits[digest[i] >> 4] || name[2 * i + 1] != kDigits[digest[i] & 0xF])
            return false;
    }
    return true;
}

} // namespace quillet::urlcache::webkit
