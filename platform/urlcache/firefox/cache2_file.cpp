#include "cache2_file.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace quillet::urlcache::firefox {

namespace {

// Most metadata fits in this much of the file's end, so one read usually does.
constexpr std::size_t kTailRead = 4096;
// Far above anything Firefox writes (its elements are capped well below
// this); a larger claim means a damaged file, not one worth reading.
constexpr std::uint64_t kMaxMetadataSize = 16 * 1024 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openEntry(int folderFd, const char *name)
{
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // Reading should not even touch the access time; that needs ownership.
    const int fd = ::openat(folderFd, name, flags | O_NOATIME);
    return fd >= 0 || errno != EPERM ? fd : ::openat(folderFd, name, flags);
}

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
    return name.size() == 40
        && std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

std::string cache2FileNameOf(std::string_view key)
{
    return QCryptographicHash::hash(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())),
                                    QCryptographicHash::Sha1)
        .toHex()
        .toUpper()
        .toStdString();
}

std::optional<Cache2Entry> readCache2File(int folderFd, const std::string &name, Cache2Error &error)
{
    error = Cache2Error::None;
    const FileDescriptor fd(openEntry(folderFd, name.c_str()));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);

    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kTailRead));
    const std::uint64_t tailStart = fileSize - tailLength;
    std::vector<std::uint8_t> buffer(tailLength);
    if (!readFully(fd.get(), buffer.data(), tailLength, tailStart))
        return std::nullopt;
    const std::span<const std::uint8_t> tail(buffer);
    const std::optional<Cache2Layout> layout =
        locateCache2Metadata(tail.last(std::min<std::size_t>(tail.size(), 8)), fileSize, error);
    if (!layout)
        return std::nullopt;
    const std::uint64_t metadataSize = layout->metadataEnd - layout->metadataOffset;
    if (layout->metadataOffset >= tailStart) {
        return parseCache2Metadata(
            tail.subspan(static_cast<std::size_t>(layout->metadataOffset - tailStart),
                         static_cast<std::size_t>(metadataSize)),
            *layout, error);
    }
    if (metadataSize > kMaxMetadataSize) {
        error = Cache2Error::Truncated;
        return std::nullopt;
    }
    std::vector<std::uint8_t> metadata(static_cast<std::size_t>(metadataSize));
    if (!readFully(fd.get(), metadata.data(), metadata.size(), layout->metadataOffset))
        return std::nullopt;
    return parseCache2Metadata(metadata, *layout, error);
}

} // namespace quillet::urlcache::firefox
