#include "find_pattern.h"

namespace plat {

QString buildFindPattern(const QString &text, bool matchWholeString, bool caseSensitive)
{
    QString pattern = text;
    if (!matchWholeString) {
        // Only the space character is trimmed, not tabs or other white space.
        qsizetype first = 0;
        qsizetype last = pattern.size();
        while (first < last && pattern[first] == u' ')
            ++first;
        while (last > first && pattern[last - 1] == u' ')
            --last;
        pattern = u'*' + pattern.mid(first, last - first) + u'*';
    }
    return caseSensitive ? pattern : pattern.toUpper();
}

} // namespace plat
