/*
 * Parses the end of a cache entry file in two steps: locateCache2Metadata() turns the trailer into
 * offsets, then parseCache2MetadataInto() cuts the bytes between them into header, key and
 * elements. Lengths read from the file are compared with the bytes at hand before they are used as
 * offsets. When the second step fails, the entry's numeric fields may already be overwritten,
 * while its key and elements are assigned only after the last check. element() and bodySize() then
 * search the stored elements text.
 */
#include "cache2_entry.h"

#include "lookup2_hash.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quillet::urlcache::firefox {

namespace {

constexpr std::uint32_t kEncryptedBit = 0x80000000u;

std::uint32_t bigEndian32(const std::uint8_t *p)
{
    // Each byte is widened before its shift, because a promoted int shifted by 24 could reach the
    // sign bit. Building the value bytewise also works at any alignment and host byte order.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
        | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// Elements are name '\0' value '\0' pairs: an even number of NULs, the last byte one of them.
bool elementsWellFormed(std::string_view elements)
{
    if (elements.empty())
        return true;
    if (elements.back() != '\0')
        return false;
    // NULs are a few per element among long values: jumping between them with
    // memchr is far cheaper than testing every byte.
    std::size_t nuls = 0;
    for (const char *p = elements.data(), *end = p + elements.size();
         (p = static_cast<const char *>(std::memchr(p, '\0', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
        ++nuls;
    // An odd count means a name without a value: "a\0b\0" has two NULs and passes, "a\0" has one
    // and is refused.
    return nuls % 2 == 0;
}

} // namespace

std::optional<std::string_view> Cache2Entry::element(std::string_view name) const
{
    // Pairs are walked from the front, so the first of two equal names wins. The returned view
    // points into `elements` and lasts only until that string changes.
    std::string_view rest = elements;
    while (!rest.empty()) {
        const std::size_t nameEnd = rest.find('\0');
        if (nameEnd == std::string_view::npos)
            return std::nullopt;
        const std::size_t valueEnd = rest.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        // Only the name half is compared, so a value that happens to equal the wanted name is
        // never matched.
        if (rest.substr(0, nameEnd) == name)
            return rest.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        rest.remove_prefix(valueEnd + 1);
    }
    return std::nullopt;
}

std::uint64_t Cache2Entry::bodySize() const
{
    // "alt-data" is "<version>;<offset>,<type>"; the body is the data before <offset>.
    const std::optional<std::string_view> altData = element("alt-data");
    if (!altData)
        return dataSize;
    const std::size_t semicolon = altData->find(';');
    if (semicolon == std::string_view::npos)
        return dataSize;
    const std::string_view offsetText = altData->substr(semicolon + 1);
    std::uint64_t offset = 0;
    const auto [end, ec] = std::from_chars(offsetText.data(), offsetText.data() + offsetText.size(), offset);
    // Parsing stops at the first character that is not a digit, so "1;5000,text" gives 5000. An
    // offset beyond the data cannot be the body's end, and the whole data size is reported
    // instead, as for a missing or unreadable element.
    if (ec != std::errc() || end == offsetText.data() || offset > dataSize)
        return dataSize;
    return offset;
}

Result<Cache2Layout, Cache2Error> locateCache2Metadata(std::span<const std::uint8_t> lastBytes, std::uint64_t fileSize)
{
    if (fileSize < 4 || lastBytes.size() < 4 || lastBytes.size() > fileSize)
        return Cache2Error::TooSmall;
    Cache2Layout layout;
    const std::uint8_t *last = lastBytes.data() + lastBytes.size() - 4;
    std::uint32_t word = bigEndian32(last);
    std::uint64_t trailerSize = 4;
    // The two-word trailer puts the version before the data size. A one-word
    // trailer follows metadata that ends in a NUL, so its second-to-last word
    // can never hold a small version number.
    if (lastBytes.size() >= 8) {
        const std::uint32_t before = bigEndian32(last - 4);
        // A big-endian word whose last byte is NUL is a multiple of 256, so it cannot fall in this
        // range, which now holds only 4.
        if (before >= 4 && before <= kCache2NewestVersion) {
            layout.trailerVersion = before;
            trailerSize = 8;
            if ((word & kEncryptedBit) != 0)
                return Cache2Error::Encrypted;
            word &= ~kEncryptedBit;
        }
    }
    layout.dataSize = word;
    layout.metadataOffset = word;
    layout.metadataEnd = fileSize - trailerSize;
    // In a 100-byte file with a one-word trailer the metadata ends at 96: a data size of 97 is
    // refused here, while 96 passes as empty metadata and fails later as truncated. This check
    // also keeps metadataEnd - metadataOffset from wrapping around.
    if (layout.metadataOffset > layout.metadataEnd)
        return Cache2Error::BadOffset;
    return layout;
}

Result<void, Cache2Error> parseCache2MetadataInto(
    std::span<const std::uint8_t> metadata, const Cache2Layout &layout, Cache2Entry &entry)
{
    if (layout.metadataEnd < layout.metadataOffset || metadata.size() != layout.metadataEnd - layout.metadataOffset)
        return Cache2Error::Truncated;
    const std::uint64_t size = metadata.size();
    // Rounds up, since a partly filled last chunk has a hash too: 0 bytes give 0 chunks, 1 byte
    // gives 1, and 262145 bytes give 2.
    const std::uint64_t chunks = (layout.dataSize + kCache2ChunkSize - 1) / kCache2ChunkSize;
    // The leading hash takes 4 bytes and each chunk hash 2, so 300000 data bytes mean 2 chunks and
    // a header at offset 8.
    const std::uint64_t headerStart = 4 + 2 * chunks;
    // Only the version word is required so far, because the header's full length depends on it.
    if (size < headerStart + 4)
        return Cache2Error::Truncated;
    const std::uint8_t *header = metadata.data() + headerStart;

    entry.dataSize = layout.dataSize;
    entry.version = bigEndian32(header);
    if (entry.version < 1 || entry.version > kCache2NewestVersion
        || (layout.trailerVersion != 0 && entry.version != layout.trailerVersion))
        return Cache2Error::BadVersion;
    // Version 1 has no flags word.
    const std::uint64_t headerSize = entry.version == 1 ? 28 : 32;
    if (size < headerStart + headerSize)
        return Cache2Error::Truncated;
    entry.fetchCount = bigEndian32(header + 4);
    entry.lastFetched = bigEndian32(header + 8);
    entry.lastModified = bigEndian32(header + 12);
    entry.frecency = bigEndian32(header + 16);
    entry.expirationTime = bigEndian32(header + 20);
    const std::uint64_t keySize = bigEndian32(header + 24);
    entry.flags = entry.version == 1 ? 0 : bigEndian32(header + 28);

    const std::uint64_t keyStart = headerStart + headerSize;
    // The check above keeps size - keyStart from wrapping around. Using >= reserves a byte for the
    // key's NUL: with 10 bytes left, a key of 9 fits and one of 10 does not.
    if (keySize >= size - keyStart)
        return Cache2Error::Truncated;
    const auto *keyBytes = reinterpret_cast<const char *>(metadata.data() + keyStart);
    const std::string_view key(keyBytes, static_cast<std::size_t>(keySize));
    if (keyBytes[keySize] != '\0' || key.find('\0') != std::string_view::npos)
        return Cache2Error::BadKey;

    const std::uint64_t elementsStart = keyStart + keySize + 1;
    // The elements take all that remains after the key's NUL, possibly nothing, which is well
    // formed.
    const std::string_view elements(keyBytes + keySize + 1, static_cast<std::size_t>(size - elementsStart));
    if (!elementsWellFormed(elements))
        return Cache2Error::BadElements;

    // Checked last so that a fuzzer reaches the structural checks above. The
    // data chunks' own hashes are not checked: the body is never read.
    if (lookup2Hash(metadata.subspan(4)) != bigEndian32(metadata.data()))
        return Cache2Error::BadHash;

    entry.key.assign(key);
    entry.elements.assign(elements);
    return {};
}

Result<Cache2Entry, Cache2Error> parseCache2Metadata(std::span<const std::uint8_t> metadata, const Cache2Layout &layout)
{
    Cache2Entry entry;
    if (Result<void, Cache2Error> parsed = parseCache2MetadataInto(metadata, layout, entry); !parsed)
        return parsed.failure();
    return entry;
}

Result<Cache2Entry, Cache2Error> parseCache2File(std::span<const std::uint8_t> file)
{
    // last() needs a count no larger than the span, so a file under 8 bytes is passed whole and
    // the locating step judges it.
    const std::size_t tail = std::min<std::size_t>(file.size(), 8);
    const Result<Cache2Layout, Cache2Error> layout = locateCache2Metadata(file.last(tail), file.size());
    if (!layout)
        return layout.failure();
    const auto offset = static_cast<std::size_t>(layout->metadataOffset);
    const auto length = static_cast<std::size_t>(layout->metadataEnd - layout->metadataOffset);
    // The range lies inside the file, because a successful layout has its offset at or before its
    // end, and its end before the trailer.
    return parseCache2Metadata(file.subspan(offset, length), *layout);
}

} // namespace quillet::urlcache::firefox
