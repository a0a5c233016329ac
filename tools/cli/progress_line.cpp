#include "progress_line.h"

#include <unistd.h>

namespace quillet::cli {

namespace {

// The first line waits a moment, so a short listing shows none.
constexpr qint64 kFirstAfterMs = 300;
constexpr qint64 kEveryMs = 100;

} // namespace

ProgressLine::ProgressLine(std::FILE *terminal)
    : m_terminal(terminal != nullptr && isatty(fileno(terminal)) == 1 ? terminal : nullptr)
{
    m_sinceShown.start();
}

void ProgressLine::update(int entries)
{
    if (m_terminal == nullptr || m_sinceShown.elapsed() < (m_shown ? kEveryMs : kFirstAfterMs))
        return;
    std::fprintf(m_terminal, "\rListing the cache... %d entries", entries);
    std::fflush(m_terminal);
    m_shown = true;
    m_sinceShown.restart();
}

void ProgressLine::clear()
{
    if (m_terminal == nullptr || !m_shown)
        return;
    std::fputs("\r\033[K", m_terminal);
    std::fflush(m_terminal);
    m_shown = false;
}

} // namespace quillet::cli
