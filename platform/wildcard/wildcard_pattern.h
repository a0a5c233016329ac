#pragma once
// The wildcard language of the Find window, compiled once and matched against
// many texts.
//
//   ?         any one character
//   *         any run of characters, also none
//   #         any one digit 0-9
//   [list]    any one character in the list;  [!list]  any one character not in it
//   a-z       inside a list: any character from a to z inclusive (lower end first)
//   []        no character at all
//   other     that character
//
// Inside a list "-" first (after "!") or last is itself, "!" anywhere but first
// is itself and the first "]" always closes the list, so "[[]", "[?]", "[*]"
// and "[#]" match those characters literally. Outside a list "]" and "!" are
// themselves. A text matches when the whole text matches the whole pattern,
// comparing UTF-16 code units exactly; callers fold case by upper-casing both.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class WildcardPattern {
public:
    WildcardPattern() = default;

    // Compiles `pattern`, replacing what was compiled before. Returns an empty
    // text when the pattern is valid, else a sentence saying what is wrong; an
    // invalid pattern matches no text.
    QString compile(QStringView pattern);

    bool isValid() const { return m_valid; }
    bool matches(QStringView text) const noexcept;

private:
    enum class Op : std::uint8_t { Literal, AnyOne, Digit, Set };
    struct Token {
        Op op;
        bool negated; // Set only
        std::uint32_t begin; // Literal: into m_literals; Set: into m_ranges
        std::uint32_t count; // Literal: code units; Set: ranges
    };
    struct Range {
        char16_t low;
        char16_t high;
    };
    // The tokens between two stars; each token takes a fixed number of code
    // units, so a segment has one length and greedy leftmost placement of the
    // middle segments is exact.
    struct Segment {
        std::uint32_t firstToken;
        std::uint32_t tokenCount;
        qsizetype length;
    };

    bool matchesAt(const Segment &segment, const char16_t *text) const noexcept;
    qsizetype find(const Segment &segment, const char16_t *text, qsizetype from, qsizetype last) const noexcept;
    bool inSet(const Token &token, char16_t c) const noexcept;

    std::vector<Token> m_tokens;
    std::vector<Segment> m_segments; // star count + 1 segments
    std::vector<Range> m_ranges;
    std::u16string m_literals;
    qsizetype m_minLength = 0;
    bool m_valid = false;
};

} // namespace plat
