/*
 * Stores content at given offsets, either in a file through positional writes or in a string that
 * may not grow past a limit. Pieces may leave gaps: the file keeps them as holes, while the string
 * fills them with zeros.
 */
#include "content_sinks.h"

#include <unistd.h>

#include <cerrno>

namespace quillet::urlcache {

FileContentSink::FileContentSink(UniqueFd fd, std::function<bool(std::uint64_t written)> keepGoing)
    : m_fd(std::move(fd))
    , m_keepGoing(std::move(keepGoing))
{
}

bool FileContentSink::write(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(m_fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        // pwrite may store fewer bytes than asked, so the loop goes on with the rest. A result of
        // 0 counts as failure, or the loop might never end.
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
        m_written += static_cast<std::uint64_t>(written);
    }
    return true;
}

bool FileContentSink::finish(std::uint64_t length)
{
    const bool sized = ::ftruncate(m_fd.get(), static_cast<off_t>(length)) == 0;
    // release gives up ownership, so the UniqueFd does not close the descriptor again. Closing
    // happens even if ftruncate failed, and its result counts because some file systems report
    // write errors only then.
    const bool closed = ::close(m_fd.release()) == 0;
    return sized && closed;
}

bool MemoryContentSink::write(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    // Subtracting avoids a sum that could wrap. With a limit of 100, 20 bytes at offset 90 are
    // refused whole, as just 10 fit.
    if (offset > m_limit || bytes.size() > m_limit - offset) {
        m_full = true;
        return false;
    }
    const auto end = static_cast<std::size_t>(offset + bytes.size());
    if (m_bytes.size() < end)
        m_bytes.resize(end);
    m_bytes.replace(
        static_cast<std::size_t>(offset), bytes.size(), reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return true;
}

} // namespace quillet::urlcache
