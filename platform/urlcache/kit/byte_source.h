#pragma once
// Random access to the bytes of one browser file, either held in memory
// (tests, fuzzing) or read from an open file. Parsers read through this so the
// same code checks a fuzzer's buffer and a cache file on disk.

#include "unique_fd.h"

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillet::urlcache {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies out.size() bytes starting at `offset`; false when they are not all there.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
    // The first bytes, where the source holds them already: read them here
    // without a copy. May be shorter than the source, or empty.
    virtual std::span<const std::uint8_t> head() const { return {}; }
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    {
    }
    std::uint64_t size() const override { return m_bytes.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    std::span<const std::uint8_t> head() const override { return m_bytes; }

private:
    std::span<const std::uint8_t> m_bytes;
};

// A regular file opened read-only. The file is opened without following a
// symbolic link at its last step and without blocking (a FIFO planted in a
// cache folder must not hang a listing); anything but a regular file is
// refused before a byte is read. The first bytes are read ahead with one
// call, since most cache files are small enough to be read whole at once.
class FileByteSource final : public ByteSource {
public:
    // `folderFd` is an open folder (or AT_FDCWD) and `name` is relative to it.
    // The first bytes are read ahead into `buffer`; a file larger than that
    // also has its last bytes read ahead into `tail` (formats that keep their
    // records at the end). Both must outlive this object.
    FileByteSource(int folderFd, const char *name, std::span<std::uint8_t> buffer, std::span<std::uint8_t> tail = {});
    // The same with a buffer of its own of `readAhead` bytes.
    FileByteSource(int folderFd, const char *name, std::size_t readAhead = 8192);
    FileByteSource(const FileByteSource &) = delete;
    FileByteSource &operator=(const FileByteSource &) = delete;
    ~FileByteSource() override;

    bool isOpen() const { return m_fd.isValid(); }
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    std::span<const std::uint8_t> head() const override { return m_head; }
    // Access and modification times in nanoseconds since 1970 (0 when unknown).
    std::int64_t accessTimeNs() const;
    std::int64_t modifyTimeNs() const;

private:
    void open(int folderFd, const char *name, std::span<std::uint8_t> buffer, std::span<std::uint8_t> tail);
    void keepTimes(const struct stat &st) const;
    void statTimes() const;

    UniqueFd m_fd;
    std::uint64_t m_size = 0;
    std::vector<std::uint8_t> m_ownBuffer;
    std::span<const std::uint8_t> m_head; // the first bytes of the file
    std::span<const std::uint8_t> m_tail; // the last bytes of a larger file
    std::uint64_t m_tailOffset = 0;
    mutable bool m_statted = false;
    mutable std::int64_t m_atimeNs = 0;
    mutable std::int64_t m_mtimeNs = 0;
};

} // namespace quillet::urlcache
