#pragma once
// Buffered output to an open file (standard output), with its failure kept.

#include <cstdio>
#include <string>
#include <string_view>

namespace quillet::cli {

class OutputSink {
public:
    explicit OutputSink(std::FILE *file)
        : m_file(file)
    {
        m_buffer.reserve(kBufferBytes);
    }
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;

    void write(std::string_view bytes)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() >= kBufferBytes)
            flush();
    }
    // Writes out what is buffered. False once any write has failed.
    bool flush()
    {
        if (!m_buffer.empty() && !m_failed)
            m_failed = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size();
        m_buffer.clear();
        return !m_failed && std::fflush(m_file) == 0;
    }
    bool failed() const { return m_failed; }

private:
    static constexpr std::size_t kBufferBytes = 1 << 16;
    std::FILE *m_file;
    std::string m_buffer;
    bool m_failed = false;
};

} // namespace quillet::cli
