// A word of a query: letters and digits with the wildcards "*" (any run) and "?" (one character),
// matched without regard to letter case against the index's folded words.
#pragma once
#include <string>
#include <string_view>

namespace searchkit {

class WordPattern {
public:
    explicit WordPattern(std::string_view text);

    const std::string& Text() const { return m_text; }  // folded
    bool IsExact() const { return m_kind == Exact; }
    bool IsPrefix() const { return m_kind == Leading; }
    // The fixed beginning of the pattern (the whole word when exact).
    std::string_view Prefix() const { return m_prefix; }
    bool Matches(std::string_view folded) const;

private:
    enum Kind { Exact, Leading, General };
    std::string m_text, m_prefix;
    Kind m_kind;
};

// Matches a whole text against a pattern of "*" and "?" wildcards, letter case ignored; a
// backslash in the pattern makes the character after it literal.
bool WildcardMatch(std::string_view pattern, std::string_view text);
// The text a pattern without wildcards stands for; false when it has a wildcard.
bool LiteralOfPattern(std::string_view pattern, std::string* literal);

}  // namespace searchkit
