/*
 * Serves bounds-checked reads from a memory span or an open file. For a file, opening fills a head
 * window and, if wanted, a tail window; a later read is copied from a window that holds it whole
 * and otherwise goes to the descriptor. Size and times are those taken at opening, and a file that
 * failed to open has size 0 and refuses every read.
 */
#include "byte_source.h"

#include "clock.h"

#include "file_io.h"
#include "safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillet::urlcache {

bool MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // Subtracting instead of adding keeps a huge offset from wrapping round: of 10 bytes, offset 8
    // leaves 2, so a read of 3 fails.
    if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset)
        return false;
    if (!out.empty())
        std::memcpy(out.data(), m_bytes.data() + offset, out.size());
    return true;
}

FileByteSource::FileByteSource(
    int folderFd, const char *name, std::span<std::uint8_t> buffer, std::span<std::uint8_t> tail)
{
    open(folderFd, name, buffer, tail);
}

FileByteSource::FileByteSource(int folderFd, const char *name, std::size_t readAhead)
    : m_ownBuffer(readAhead)
{
    open(folderFd, name, m_ownBuffer, {});
}

void FileByteSource::open(int folderFd, const char *name, std::span<std::uint8_t> buffer, std::span<std::uint8_t> tail)
{
    struct stat st { };
    UniqueFd fd = openRegularFile(folderFd, name, FinalLink::Refuse, &st);
    if (!fd.isValid())
        return;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const auto headSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
    // Members are set only after the head is read, so a failure here leaves the source closed.
    if (headSize > 0 && !readFullyAt(fd.get(), 0, buffer.first(headSize)))
        return;
    m_fd = std::move(fd);
    m_size = size;
    keepTimes(st);
    m_head = buffer.first(headSize);
    const std::uint64_t rest = m_size - m_head.size();
    // A file of 10000 bytes with an 8192-byte head leaves 1808, so a 4096-byte tail holds just
    // those, from offset 8192. If its read fails, the tail stays empty and reads go to the file.
    if (!tail.empty() && rest > 0) {
        const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(rest, tail.size()));
        m_tailOffset = m_size - tailSize;
        if (readFullyAt(m_fd.get(), m_tailOffset, tail.first(tailSize)))
            m_tail = tail.first(tailSize);
    }
}

void FileByteSource::keepTimes(const struct stat &st) const
{
    m_atimeNs = std::int64_t(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
    m_mtimeNs = nanoseconds(st.st_mtim);
    m_statted = true;
}

void FileByteSource::statTimes() const
{
    struct stat st { };
    if (!m_statted && m_fd.isValid() && ::fstat(m_fd.get(), &st) == 0)
        keepTimes(st);
}

std::int64_t FileByteSource::accessTimeNs() const
{
    statTimes();
    return m_atimeNs;
}

std::int64_t FileByteSource::modifyTimeNs() const
{
    statTimes();
    return m_mtimeNs;
}

FileByteSource::~FileByteSource() = default;

bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (!m_fd.isValid() || offset > m_size || out.size() > m_size - offset)
        return false;
    if (out.empty())
        return true;
    if (offset + out.size() <= m_head.size()) {
        std::memcpy(out.data(), m_head.data() + offset, out.size());
        return true;
    }
    // The tail runs to the end of the file and the range was checked above, so the start alone
    // decides.
    if (!m_tail.empty() && offset >= m_tailOffset) {
        std::memcpy(out.data(), m_tail.data() + (offset - m_tailOffset), out.size());
        return true;
    }
    return readFullyAt(m_fd.get(), offset, out);
}

} // namespace quillet::urlcache
