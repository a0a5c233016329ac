#include "cache2_file.h"

#include <urlcache/kit/byte_source.h>

#include <QCryptographicHash>

#include <algorithm>
#include <array>

namespace quillet::urlcache::firefox {

namespace {

// Most metadata fits in this much of the file's end, so one read usually does.
constexpr std::size_t kTailRead = 4096;
// Far above anything Firefox writes (its elements are capped well below
// this); a larger claim means a damaged file, not one worth reading. The
// response head among the elements has a cap of its own (kMaxResponseHeadSize).
constexpr std::uint64_t kMaxMetadataSize = std::uint64_t { 16 } * 1024 * 1024;

} // namespace

bool isCache2FileName(std::string_view name)
{
    if (name.size() != 40)
        return false;
    for (const char c : name) {
        if ((c < '0' || c > '9') && (c < 'A' || c > 'F'))
            return false;
    }
    return true;
}

bool Cache2FileReader::isFileNameOf(std::string_view name, std::string_view key)
{
    if (name.size() != 40)
        return false;
    m_sha1.reset();
    m_sha1.addData(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
    const QByteArrayView digest = m_sha1.resultView();
    constexpr char kHex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < digest.size(); ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        const auto at = static_cast<std::size_t>(2 * i);
        if (name[at] != kHex[byte >> 4] || name[at + 1] != kHex[byte & 0xF])
            return false;
    }
    return digest.size() == 20;
}

Result<const Cache2Entry *, Cache2Error> Cache2FileReader::read(int folderFd, const std::string &name)
{
    // Only the end of the file is read ahead: the metadata follows the body.
    m_tail.resize(kTailRead);
    const FileByteSource file(folderFd, name.c_str(), std::span<std::uint8_t>(), m_tail);
    if (!file.isOpen())
        return Cache2Error::Unreadable;
    return readFrom(file);
}

Result<const Cache2Entry *, Cache2Error> Cache2FileReader::readFrom(const ByteSource &file)
{
    const std::uint64_t fileSize = file.size();
    std::array<std::uint8_t, 8> trailer {};
    const std::span<std::uint8_t> lastBytes
        = std::span(trailer).last(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, trailer.size())));
    if (!file.read(fileSize - lastBytes.size(), lastBytes))
        return Cache2Error::Unreadable;
    const Result<Cache2Layout, Cache2Error> layout = locateCache2Metadata(lastBytes, fileSize);
    if (!layout)
        return layout.failure();
    const std::uint64_t metadataSize = layout->metadataEnd - layout->metadataOffset;
    if (metadataSize > kMaxMetadataSize)
        return Cache2Error::MetadataTooLarge;
    m_metadata.resize(static_cast<std::size_t>(metadataSize));
    if (!file.read(layout->metadataOffset, m_metadata))
        return Cache2Error::Unreadable;
    if (Result<void, Cache2Error> parsed = parseCache2MetadataInto(m_metadata, *layout, m_entry); !parsed)
        return parsed.failure();
    return &m_entry;
}

} // namespace quillet::urlcache::firefox
