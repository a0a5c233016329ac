#include "cache2_file.h"

#include "../safe_open.h"
#include "../unique_fd.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace quillet::urlcache::firefox {

namespace {

// Most metadata fits in this much of the file's end, so one read usually does.
constexpr std::size_t kTailRead = 4096;
// Far above anything Firefox writes (its elements are capped well below
// this); a larger claim means a damaged file, not one worth reading.
constexpr std::uint64_t kMaxMetadataSize = 16 * 1024 * 1024;

bool readFully(int fd, std::uint8_t *buffer, std::size_t length, std::uint64_t offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, buffer, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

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

const Cache2Entry *Cache2FileReader::read(int folderFd, const std::string &name, Cache2Error &error)
{
    error = Cache2Error::None;
    struct stat st {};
    const UniqueFd fd = openRegularFile(folderFd, name.c_str(), FinalLink::Refuse, &st);
    if (!fd.isValid())
        return nullptr;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);

    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kTailRead));
    const std::uint64_t tailStart = fileSize - tailLength;
    m_buffer.resize(std::max<std::size_t>(m_buffer.size(), tailLength));
    if (!readFully(fd.get(), m_buffer.data(), tailLength, tailStart))
        return nullptr;
    const std::span<const std::uint8_t> tail(m_buffer.data(), tailLength);
    const std::optional<Cache2Layout> layout =
        locateCache2Metadata(tail.last(std::min<std::size_t>(tail.size(), 8)), fileSize, error);
    if (!layout)
        return nullptr;
    const std::uint64_t metadataSize = layout->metadataEnd - layout->metadataOffset;
    std::span<const std::uint8_t> metadata;
    if (layout->metadataOffset >= tailStart) {
        metadata = tail.subspan(static_cast<std::size_t>(layout->metadataOffset - tailStart),
                                static_cast<std::size_t>(metadataSize));
    } else {
        if (metadataSize > kMaxMetadataSize) {
            error = Cache2Error::Truncated;
            return nullptr;
        }
        m_buffer.resize(static_cast<std::size_t>(metadataSize));
        if (!readFully(fd.get(), m_buffer.data(), m_buffer.size(), layout->metadataOffset))
            return nullptr;
        metadata = std::span<const std::uint8_t>(m_buffer.data(), m_buffer.size());
    }
    return parseCache2MetadataInto(metadata, *layout, m_entry, error) ? &m_entry : nullptr;
}

} // namespace quillet::urlcache::firefox
