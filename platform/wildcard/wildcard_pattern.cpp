/*
 * Turns a wildcard pattern into segments of fixed-length tokens and tests whole texts against
 * them. Compiling cuts the pattern at its stars; tokens, literal characters and set ranges lie in
 * flat arrays that refer to one another by index. Matching pins the first and last segments to the
 * ends of the text, then searches the space between for the middle ones, from left to right. A
 * compile must succeed before a text can match, and matching changes nothing in the object.
 */
#include "wildcard_pattern.h"

#include <cstring>

namespace plat {

QString WildcardPattern::compile(QStringView pattern)
{
    m_tokens.clear();
    // One empty segment is there from the start, so back() is valid for the first token, and an
    // empty pattern matches only an empty text.
    m_segments.assign(1, Segment { 0, 0, 0 });
    m_ranges.clear();
    m_literals.clear();
    m_minLength = 0;
    // Becomes true only at the very end, so the early returns below leave half-filled arrays that
    // matches() never reads.
    m_valid = false;

    const qsizetype n = pattern.size();
    const auto at = [&](qsizetype i) { return pattern[i].unicode(); };
    const auto addToken = [&](Token token, qsizetype length) {
        m_tokens.push_back(token);
        ++m_segments.back().tokenCount;
        m_segments.back().length += length;
    };

    qsizetype i = 0;
    while (i < n) {
        const char16_t c = at(i);
        // The first star opens a segment even after an empty head: "*a" gives an empty head and
        // the tail "a". Later stars do so only after a segment that holds tokens, so no middle
        // segment is empty, which find() relies on when it reads the first token.
        if (c == u'*') {
            // Runs of stars and stars around "[]" collapse: an empty segment
            // between two stars would only cost a search for nothing.
            if (m_segments.size() == 1 || m_segments.back().tokenCount != 0)
                m_segments.push_back(Segment { static_cast<std::uint32_t>(m_tokens.size()), 0, 0 });
            ++i;
        } else if (c == u'?') {
            addToken(Token { Op::AnyOne, false, 0, 0 }, 1);
            ++i;
        } else if (c == u'#') {
            addToken(Token { Op::Digit, false, 0, 0 }, 1);
            ++i;
        } else if (c == u'[') {
            const qsizetype open = i;
            qsizetype j = i + 1;
            const bool negated = j < n && at(j) == u'!';
            if (negated)
                ++j;
            const auto rangesBegin = static_cast<std::uint32_t>(m_ranges.size());
            for (;;) {
                if (j >= n)
                    return QStringLiteral("Invalid pattern: the \"[\" at position %1 has no "
                                          "closing \"]\".")
                        .arg(open + 1);
                const char16_t first = at(j);
                if (first == u']')
                    break;
                // A dash makes a range only when a character other than "]" follows it: "[a-c]"
                // stores a to c, while "[a-]" stores a and the dash as two one-character ranges.
                if (j + 2 < n && at(j + 1) == u'-' && at(j + 2) != u']') {
                    const char16_t last = at(j + 2);
                    if (last < first)
                        return QStringLiteral("Invalid pattern: the range %1-%2 runs backwards; "
                                              "write its lower end first.")
                            .arg(QChar(first), QChar(last));
                    m_ranges.push_back(Range { first, last });
                    j += 3;
                } else {
                    m_ranges.push_back(Range { first, first });
                    ++j;
                }
            }
            const auto count = static_cast<std::uint32_t>(m_ranges.size()) - rangesBegin;
            // "[]" stands for no character and so adds nothing; "[!]" is any
            // one character, as nothing is excluded.
            if (count != 0 || negated)
                addToken(Token { Op::Set, negated, rangesBegin, count }, 1);
            i = j + 1;
        } else {
            Segment &segment = m_segments.back();
            // Neighbouring literals share one token, so "abc" is a single comparison. The token
            // count check keeps the "b" of "a*b" from joining the "a" of the segment before.
            const bool extend = segment.tokenCount != 0 && m_tokens.back().op == Op::Literal;
            if (extend) {
                ++m_tokens.back().count;
                ++segment.length;
            } else {
                addToken(Token { Op::Literal, false, static_cast<std::uint32_t>(m_literals.size()), 1 }, 1);
            }
            m_literals.push_back(c);
            ++i;
        }
    }

    // "a*b?c" has segments of 1 and 3 code units, so its shortest match is 4 long.
    for (const Segment &segment : m_segments)
        m_minLength += segment.length;
    m_valid = true;
    return {};
}

bool WildcardPattern::inSet(const Token &token, char16_t c) const noexcept
{
    const Range *range = m_ranges.data() + token.begin;
    const Range *end = range + token.count;
    for (; range != end; ++range) {
        if (c >= range->low && c <= range->high)
            return !token.negated;
    }
    return token.negated;
}

// The caller must leave at least segment.length code units readable at text, as no bound is
// checked here.
bool WildcardPattern::matchesAt(const Segment &segment, const char16_t *text) const noexcept
{
    const Token *token = m_tokens.data() + segment.firstToken;
    const Token *end = token + segment.tokenCount;
    for (; token != end; ++token) {
        switch (token->op) {
        case Op::Literal:
            if (std::memcmp(text, m_literals.data() + token->begin, token->count * sizeof(char16_t)) != 0)
                return false;
            text += token->count;
            break;
        case Op::AnyOne:
            ++text;
            break;
        case Op::Digit:
            if (*text < u'0' || *text > u'9')
                return false;
            ++text;
            break;
        case Op::Set:
            if (!inSet(*token, *text))
                return false;
            ++text;
            break;
        }
    }
    return true;
}

// Gives the leftmost start between from and last, both included, or -1; a last below from finds
// nothing.
qsizetype WildcardPattern::find(
    const Segment &segment, const char16_t *text, qsizetype from, qsizetype last) const noexcept
{
    const Token &head = m_tokens[segment.firstToken];
    if (head.op == Op::Literal) {
        // Jump between occurrences of the segment's first character with Qt's
        // vectorised search instead of trying every position.
        const QChar first(m_literals[head.begin]);
        while (from <= last) {
            const qsizetype hit = QStringView(text + from, last - from + 1).indexOf(first);
            if (hit < 0)
                return -1;
            from += hit;
            if (matchesAt(segment, text + from))
                return from;
            ++from;
        }
        return -1;
    }
    for (; from <= last; ++from) {
        if (matchesAt(segment, text + from))
            return from;
    }
    return -1;
}

bool WildcardPattern::matches(QStringView text) const noexcept
{
    if (!m_valid)
        return false;
    const qsizetype n = text.size();
    // This also keeps head and tail from overlapping: "ab*ba" needs 4 code units, so "aba" fails
    // here. Both reads below stay within the text for the same reason.
    if (n < m_minLength)
        return false;
    const char16_t *data = text.utf16();
    const Segment &head = m_segments.front();
    if (m_segments.size() == 1)
        return n == head.length && matchesAt(head, data);

    // head * middle * ... * tail: the head is anchored at the start, the tail
    // at the end, and each middle segment taken at its leftmost place leaves
    // the most room for the ones after it.
    const Segment &tail = m_segments.back();
    if (!matchesAt(head, data) || !matchesAt(tail, data + (n - tail.length)))
        return false;
    qsizetype from = head.length;
    const qsizetype end = n - tail.length;
    for (std::size_t k = 1; k + 1 < m_segments.size(); ++k) {
        const Segment &segment = m_segments[k];
        // For "a*bc*d" on "abcbcd" the tail begins at 5, so "bc" may start from 1 to 3; it is
        // found at 1 and from moves to 3.
        const qsizetype hit = find(segment, data, from, end - segment.length);
        if (hit < 0)
            return false;
        from = hit + segment.length;
    }
    return true;
}

} // namespace plat
