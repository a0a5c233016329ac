#pragma once
// Matches the texts of list rows against one compiled wildcard pattern.
// Case-insensitive matching upper-cases the text first, the same way the
// pattern was upper-cased; plain-ASCII texts (nearly all names, addresses and
// dates) are folded into a reused buffer, so a search over a million rows
// allocates nothing per row.

#include "wildcard_pattern.h"

#include <QAnyStringView>
#include <QString>

#include <string>

namespace plat {

class RowMatcher {
public:
    // Returns an empty text when the pattern is valid, else what is wrong with it.
    QString compile(const QString &pattern) { return m_pattern.compile(pattern); }

    // Whether `text` (upper-cased first when `upperCase`) matches the whole pattern.
    bool matches(QAnyStringView text, bool upperCase);

private:
    template <typename Char> bool matchesFolded(const Char *text, qsizetype size);

    WildcardPattern m_pattern;
    std::u16string m_buffer;
};

} // namespace plat
