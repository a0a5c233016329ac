#pragma once
// A progress line on standard error while a long listing runs, rewritten in
// place; shown only when standard error is a terminal, so logs and pipes
// never see it.

#include <QElapsedTimer>

#include <cstdio>

namespace quillet::cli {

class ProgressLine {
public:
    explicit ProgressLine(std::FILE *terminal);
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    ~ProgressLine() { clear(); }

    void update(int entries);
    // Removes the line, leaving the cursor where it began.
    void clear();

private:
    std::FILE *m_terminal; // null when not a terminal
    QElapsedTimer m_sinceShown;
    bool m_shown = false;
};

} // namespace quillet::cli
