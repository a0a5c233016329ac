#pragma once
// Where written content goes: an open file (holes of a ranged body stay
// holes) or memory with a limit (previews).

#include "content_writer.h"
#include <urlcache/kit/unique_fd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace quillet::urlcache {

class FileContentSink final : public ContentSink {
public:
    // `keepGoing` is told the bytes written so far between pieces and
    // returns false to cancel; may be empty.
    explicit FileContentSink(UniqueFd fd, std::function<bool(std::uint64_t written)> keepGoing = {});
    bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    bool cancelled() override { return m_keepGoing && !m_keepGoing(m_written); }
    // Sets the file's length to the content's end (a ranged body may end in
    // a hole) and closes it; false when that fails.
    bool finish(std::uint64_t length);

private:
    UniqueFd m_fd;
    std::function<bool(std::uint64_t)> m_keepGoing;
    std::uint64_t m_written = 0;
};

class MemoryContentSink final : public ContentSink {
public:
    explicit MemoryContentSink(std::uint64_t limit)
        : m_limit(limit)
    {
    }
    // Refuses bytes past the limit; `full()` then tells it apart from a failure.
    bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    const std::string &bytes() const { return m_bytes; }
    bool full() const { return m_full; }

private:
    std::uint64_t m_limit;
    std::string m_bytes;
    bool m_full = false;
};

} // namespace quillet::urlcache
