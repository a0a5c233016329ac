#include "progress_line.h"

#include <unistd.h>

namespace quillet::cli {

namespace {

// The first line waits a moment, so a short run shows none.
constexpr qint64 kFirstAfterMs = 300;
constexpr qint64 kEveryMs = 100;

} // namespace

ProgressLine::ProgressLine(std::FILE *terminal)
    : m_terminal(terminal != nullptr && isatty(fileno(terminal)) == 1 ? terminal : nullptr)
{
    m_sinceShown.start();
}

bool ProgressLine::due() const
{
    return m_terminal != nullptr && m_sinceShown.elapsed() >= (m_shown ? kEveryMs : kFirstAfterMs);
}

void ProgressLine::update(int entries)
{
    if (!due())
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Listing the cache... %d entries", entries);
    show(text);
}

void ProgressLine::updateDeletion(int answered, int total)
{
    if (answered >= total || !due())
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Deleting... %d of %d entries", answered, total);
    show(text);
}

void ProgressLine::show(const char *text)
{
    // Written over the line shown before, and whatever of it is longer cleared.
    std::fprintf(m_terminal, "\r%s\033[K", text);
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
