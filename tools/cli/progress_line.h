#pragma once
// A progress line on standard error while a long listing or deletion runs,
// rewritten in place; shown only when standard error is a terminal, so logs
// and pipes never see it.

#include <QElapsedTimer>

#include <cstdio>

namespace quillet::cli {

class ProgressLine {
public:
    explicit ProgressLine(std::FILE *terminal);
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    ~ProgressLine() { clear(); }

    // "Listing the cache... N entries"
    void update(int entries);
    // "Deleting... N of M entries"; nothing once all are answered, as the
    // reports follow.
    void updateDeletion(int answered, int total);
    // Removes the line, leaving the cursor where it began.
    void clear();

private:
    // Whether a line is due: the first only after a moment, then a few a second.
    bool due() const;
    void show(const char *text);

    std::FILE *m_terminal; // null when not a terminal
    QElapsedTimer m_sinceShown;
    bool m_shown = false;
};

} // namespace quillet::cli
