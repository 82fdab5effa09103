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
    // Iterative matcher with back-tracking to the last "*".
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || FoldChar(p[pi]) == FoldChar(t[ti]))) {
            ++pi, ++ti;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace searchkit
