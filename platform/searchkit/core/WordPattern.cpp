/*
 * Classifies a case-folded query word once, so most candidates avoid the general matcher. Exact
 * compares whole words; Leading, where only stars follow the first wildcard, compares just the
 * text before it; General runs WildcardMatch. LiteralOfPattern undoes a pattern's escapes when it
 * has no wildcard.
 */
#include "WordPattern.h"
#include "TextLayout.h"

namespace searchkit {

WordPattern::WordPattern(std::string_view text)
{
    for (char c : text) m_text.push_back(FoldChar(c));
    size_t wild = m_text.find_first_of("*?");
    if (wild == std::string::npos) {
        m_kind = Exact;
        m_prefix = m_text;
        return;
    }
    m_prefix = m_text.substr(0, wild);
    // "eng*" and "eng**" are Leading with prefix "eng"; "en?ine" and "*gine" are General.
    m_kind = m_text.find_first_not_of('*', wild) == std::string::npos ? Leading : General;
}

bool WordPattern::Matches(std::string_view folded) const
{
    switch (m_kind) {
    case Exact: return folded == m_text;
    case Leading: return folded.substr(0, m_prefix.size()) == m_prefix;
    default: return WildcardMatch(m_text, folded);
    }
}

bool WildcardMatch(std::string_view p, std::string_view t)
{
    // Iterative matcher with back-tracking to the last "*". A backslash makes the character
    // after it literal.
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            char pc = p[pi];
            bool literal = false;
            size_t next = pi + 1;
            if (pc == '\\' && pi + 1 < p.size()) {
                pc = p[pi + 1];
                literal = true;
                next = pi + 2;
            }
            if (!literal && pc == '*') {
                // Remember the star and the text position it began to match from.
                star = pi++;
                mark = ti;
                continue;
            }
            if ((!literal && pc == '?') || FoldChar(pc) == FoldChar(t[ti])) {
                pi = next;
                ++ti;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        // On a mismatch, let the last star take one more text character and retry from just after
        // it; with no star yet, the match fails.
        pi = star + 1;
        ti = ++mark;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool LiteralOfPattern(std::string_view pattern, std::string* literal)
{
    literal->clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*' || pattern[i] == '?') return false;
        // The backslash takes the next character as it stands, so "\*" gives a literal star and
        // does not return false.
        if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
        literal->push_back(pattern[i]);
    }
    return true;
}

}  // namespace searchkit
