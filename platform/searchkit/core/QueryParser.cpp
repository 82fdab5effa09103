/*
 * Parses a query text by recursive descent over one cursor, m_pos into m_text. Parse calls
 * ParseOr, which joins ParseAnd results at OR operators; ParseAnd joins ParseOperand results at
 * AND-like operators; an operand is a group in parentheses, a <MANY> or <FILTER> prefix, a quoted
 * term, a field condition or a bare term. Each routine that looks ahead saves m_pos and restores
 * it when what it sees does not match. Failure travels up as a null node: Fail keeps the first
 * reason, and Parse adds the position where parsing stopped. m_depth counts the open ParseOr and
 * prefix levels against kMaxDepth.
 */
#include "QueryParser.h"
#include <cctype>
#include "TextLayout.h"

namespace searchkit {

namespace {
// The deepest nesting of parentheses, <MANY> and <FILTER>. It bounds the depth of the tree and
// so the recursion of the evaluator, which a search thread's stack must hold.
const int kMaxDepth = 200;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Word characters plus the two wildcards, so SplitWords keeps "eng*" or "en?ine" as one word
// pattern.
bool IsPatternChar(char c) { return IsWordChar(c) || c == '*' || c == '?'; }
// AtBareWord tests the character after an operator with this, so "AND_X" is not taken as the
// operator AND.
bool IsNameChar(char c) { return IsWordChar(c) || c == '_'; }

// Recurses only as deep as the tree nests, which the parser bounds.
void MarkMany(QueryNode* n)
{
    // Every Words node below is marked, also inside Or, Chain and Filter operands: <MANY>(a OR b)
    // ranks both a and b by density, while field conditions are left as they are.
    if (n->kind == QueryNode::Words) n->many = true;
    for (auto& o : n->operands) MarkMany(o.get());
}
}  // namespace

// Each maximal run of word characters and wildcards becomes one word, and anything else only
// separates: "engine-oil 2*" gives "engine", "oil" and "2*".
std::vector<std::string> QueryParser::SplitWords(std::string_view text, bool escaped)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        // The backslash and the character after it are both skipped, so "a\*b" gives "a" and "b"
        // and no wildcard word; a trailing backslash moves i past the end, which ends the loop.
        if (escaped && text[i] == '\\') { i += 2; continue; }  // a literal character: in no word
        if (!IsPatternChar(text[i])) { ++i; continue; }
        size_t s = i;
        while (i < text.size() && IsPatternChar(text[i])) ++i;
        words.emplace_back(text.substr(s, i - s));
    }
    return words;
}

std::unique_ptr<QueryNode> QueryParser::Parse(std::string_view text, std::string* error)
{
    QueryParser p(text);
    Node n = p.ParseOr();
    if (n) {
        p.SkipBlanks();
        // The whole text must be one OR expression followed only by blanks; a leftover ")" gets
        // its own message because ParseOperand never consumes a closing parenthesis it did not
        // open.
        if (!p.AtEnd()) n = p.Fail(p.m_text[p.m_pos] == ')' ? "unbalanced \")\"" : "operator expected");
    }
    if (!n && error) *error = p.m_error + " at position " + std::to_string(p.m_pos);
    return n;
}

QueryParser::Node QueryParser::Fail(const std::string& reason)
{
    // Only the first reason is kept, so a later Fail cannot replace the cause that Parse reports.
    if (m_error.empty()) m_error = reason;
    return nullptr;
}

void QueryParser::SkipBlanks()
{
    while (!AtEnd() && IsBlank(m_text[m_pos])) ++m_pos;
}

// Reads the tag at m_pos without moving it: the text between "<" and the next ">", upper-cased,
// with *end just past ">". So "<near/3>" gives "NEAR/3" and "< AND >" gives " AND ", which matches
// no operator; a "<" with no later ">" is no tag.
bool QueryParser::PeekTag(std::string* tag, size_t* end) const
{
    if (AtEnd() || m_text[m_pos] != '<') return false;
    size_t close = m_text.find('>', m_pos);
    if (close == std::string_view::npos) return false;
    tag->clear();
    for (size_t i = m_pos + 1; i < close; ++i) tag->push_back(char(toupper((unsigned char)m_text[i])));
    *end = close + 1;
    return true;
}

// The comparison is case-sensitive and needs a non-name character or the end after the word, so
// "or" and "ORDER" are not the operator OR.
bool QueryParser::AtBareWord(std::string_view word) const
{
    if (m_text.substr(m_pos, word.size()) != word) return false;
    size_t after = m_pos + word.size();
    return after >= m_text.size() || !IsNameChar(m_text[after]);
}

bool QueryParser::TakeOrOperator()
{
    SkipBlanks();
    std::string tag;
    size_t end;
    // PeekTag upper-cases, so the bracketed form is accepted in any case; the bare form only in
    // capitals.
    if (PeekTag(&tag, &end) && tag == "OR") { m_pos = end; return true; }
    if (AtBareWord("OR")) { m_pos += 2; return true; }
    return false;
}

bool QueryParser::TakeAndOperator(QueryNode::Step* step)
{
    SkipBlanks();
    std::string tag;
    size_t end;
    if (PeekTag(&tag, &end)) {
        if (tag == "AND") step->op = QueryNode::And;
        else if (tag == "SENTENCE") step->op = QueryNode::Sentence;
        else if (tag == "PARAGRAPH") step->op = QueryNode::Paragraph;
        else if (tag == "PHRASE") step->op = QueryNode::Phrase;
        else if (tag.compare(0, 5, "NEAR/") == 0) {
            std::string n = tag.substr(5);
            // The distance must be one to six decimal digits, so stoul cannot throw and the value
            // fits uint32_t; "<NEAR/>" or "<NEAR/x>" is no operator, and Parse then reports
            // "operator expected".
            if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos) return false;
            step->op = QueryNode::Near;
            step->distance = uint32_t(std::stoul(n));
        } else {
            return false;
        }
        m_pos = end;
        return true;
    }
    if (AtBareWord("AND")) {
        step->op = QueryNode::And;
        m_pos += 3;
        return true;
    }
    return false;
}

QueryParser::Node QueryParser::ParseOr()
{
    // Each "(" reaches here through ParseOperand, so this counts parenthesis nesting.
    if (++m_depth > kMaxDepth) return Fail("query nested too deeply");
    Node first = ParseAnd();
    if (!first) return nullptr;
    Node n;
    for (;;) {
        size_t save = m_pos;
        // A failed look leaves m_pos before the blanks, for the caller to see again.
        if (!TakeOrOperator()) { m_pos = save; break; }
        Node next = ParseAnd();
        if (!next) return nullptr;
        // The Or node is made only at the second operand, so a lone operand is returned as itself
        // and a chain stays flat: a OR b OR c gives one node with three operands.
        if (!n) {
            n.reset(new QueryNode(QueryNode::Or));
            n->operands.push_back(std::move(first));
        }
        n->operands.push_back(std::move(next));
    }
    --m_depth;
    return n ? std::move(n) : std::move(first);
}

QueryParser::Node QueryParser::ParseAnd()
{
    Node first = ParseOperand();
    if (!first) return nullptr;
    Node n;
    for (;;) {
        size_t save = m_pos;
        // Reset for each step; TakeAndOperator fills op and, for NEAR, the distance.
        QueryNode::Step step{QueryNode::And, 0};
        if (!TakeAndOperator(&step)) { m_pos = save; break; }
        Node next = ParseOperand();
        if (!next) return nullptr;
        if (!n) {
            n.reset(new QueryNode(QueryNode::Chain));
            n->operands.push_back(std::move(first));
        }
        n->operands.push_back(std::move(next));
        // One step per added operand keeps steps exactly one fewer than operands.
        n->steps.push_back(step);
    }
    return n ? std::move(n) : std::move(first);
}

QueryParser::Node QueryParser::ParseOperand()
{
    SkipBlanks();
    if (AtEnd()) return Fail("operand expected");
    char c = m_text[m_pos];
    if (c == '(') {
        ++m_pos;
        Node inner = ParseOr();
        if (!inner) return nullptr;
        SkipBlanks();
        if (AtEnd() || m_text[m_pos] != ')') return Fail("\")\" expected");
        ++m_pos;
        return inner;
    }
    if (c == ')') return Fail("operand expected");
    std::string tag;
    size_t end;
    // "*<MANY>word": the star belongs to the term's first word.
    bool leadingStar = false;
    if (c == '*') {
        size_t save = m_pos++;
        // The star is taken only when <MANY> follows it directly; otherwise m_pos goes back and
        // the star starts a bare term.
        if (PeekTag(&tag, &end) && tag == "MANY") leadingStar = true;
        else m_pos = save;
    }
    if (PeekTag(&tag, &end)) {
        if (tag == "MANY") {
            m_pos = end;
            if (++m_depth > kMaxDepth) return Fail("query nested too deeply");
            Node n = ParseOperand();
            --m_depth;
            if (!n) return nullptr;
            if (leadingStar) {
                // Only a Words node can take the star, which is prepended to its first word:
                // *<MANY>eng* gives the word "*eng*".
                if (n->kind != QueryNode::Words || n->words.empty()) return Fail("\"*\" before <MANY> needs a term");
                n->words.front().insert(0, "*");
            }
            MarkMany(n.get());
            return n;
        }
        if (tag == "FILTER") {
            m_pos = end;
            if (++m_depth > kMaxDepth) return Fail("query nested too deeply");
            Node inner = ParseOperand();
            --m_depth;
            if (!inner) return nullptr;
            Node n(new QueryNode(QueryNode::Filter));
            n->operands.push_back(std::move(inner));
            return n;
        }
        return Fail("operand expected, found <" + tag + ">");
    }
    if (c == '"') {
        // A quoted term ends at the next quote and takes no escapes; its words are split as a bare
        // term's are, so "engine oil" and engine oil give the same node.
        size_t close = m_text.find('"', m_pos + 1);
        if (close == std::string_view::npos) return Fail("unterminated quote");
        Node n(new QueryNode(QueryNode::Words));
        n->words = SplitWords(m_text.substr(m_pos + 1, close - m_pos - 1));
        m_pos = close + 1;
        return n;
    }
    // A field condition: a name, blanks, then <CONTAINS> or <MATCHES>.
    if (IsNameChar(c)) {
        size_t nameEnd = m_pos;
        while (nameEnd < m_text.size() && IsNameChar(m_text[nameEnd])) ++nameEnd;
        size_t save = m_pos;
        // Looks past the name and blanks for <CONTAINS> or <MATCHES> without consuming anything;
        // if neither follows, the name is read again as the start of a bare term.
        m_pos = nameEnd;
        SkipBlanks();
        if (PeekTag(&tag, &end) && (tag == "CONTAINS" || tag == "MATCHES")) {
            m_pos = save;
            return ParseFieldCondition(nameEnd);
        }
        m_pos = save;
    }
    return ParseTerm();
}

QueryParser::Node QueryParser::ParseTerm()
{
    std::string text;
    for (;;) {
        SkipBlanks();
        if (AtEnd()) break;
        char c = m_text[m_pos];
        // Pieces end at a parenthesis, a tag, a quote, blanks, a bare AND or OR, or the end; they
        // are joined with blanks and then split into words, so oil-filter x gives three words.
        if (c == '(' || c == ')' || c == '<' || c == '"') break;
        if (AtBareWord("AND") || AtBareWord("OR")) break;
        size_t s = m_pos;
        while (!AtEnd() && !IsBlank(m_text[m_pos]) && m_text[m_pos] != '(' && m_text[m_pos] != ')' &&
               m_text[m_pos] != '<' && m_text[m_pos] != '"')
            ++m_pos;
        text.append(m_text.substr(s, m_pos - s));
        text.push_back(' ');
    }
    if (text.empty()) return Fail("term expected");
    Node n(new QueryNode(QueryNode::Words));
    n->words = SplitWords(text);
    return n;
}

QueryParser::Node QueryParser::ParseFieldCondition(size_t nameEnd)
{
    std::string field(m_text.substr(m_pos, nameEnd - m_pos));
    m_pos = nameEnd;
    SkipBlanks();
    std::string tag;
    size_t end;
    // ParseOperand has already seen CONTAINS or MATCHES here, so PeekTag succeeds and sets end.
    PeekTag(&tag, &end);
    m_pos = end;
    Node n(new QueryNode(tag == "CONTAINS" ? QueryNode::Contains : QueryNode::Matches));
    n->field = field;
    if (!ReadValue(&n->value)) return nullptr;
    // Contains also keeps the value's words, split with escapes so an escaped character separates
    // words; Matches keeps only the pattern.
    if (n->kind == QueryNode::Contains) n->words = SplitWords(n->value, true);
    return n;
}

// A value is quoted ("..." up to the unescaped quote that a parenthesis, an operator or the end
// follows; inside, a backslash takes the next character as it stands) or bare (up to a
// parenthesis, an operator or the end, blanks trimmed). The value is kept as a pattern: "*" and
// "?" are wildcards, and a backslash before a character makes it literal.
bool QueryParser::ReadValue(std::string* value)
{
    SkipBlanks();
    if (AtEnd()) { Fail("value expected"); return false; }
    // Tests, without moving m_pos, whether only blanks lie between at and the end, a ")", a tag,
    // or a bare AND or OR.
    auto endsValue = [&](size_t at) {
        size_t save = m_pos;
        m_pos = at;
        SkipBlanks();
        bool ends = AtEnd() || m_text[m_pos] == ')' || m_text[m_pos] == '<' || AtBareWord("AND") ||
                    AtBareWord("OR");
        m_pos = save;
        return ends;
    };
    value->clear();
    if (m_text[m_pos] == '"') {
        for (size_t q = m_pos + 1; q < m_text.size(); ++q) {
            const char c = m_text[q];
            if (c == '\\' && q + 1 < m_text.size()) {
                const char next = m_text[++q];
                // An escaped star, question mark or backslash keeps its backslash so the pattern
                // still treats it as literal; any other escaped character, such as \", is stored
                // plain: "a\*b\"c" is stored as a\*b"c.
                if (next == '*' || next == '?' || next == '\\') value->push_back('\\');
                value->push_back(next);
            } else if (c == '"' && endsValue(q + 1)) {
                m_pos = q + 1;
                return true;
            } else {
                value->push_back(c);
            }
        }
        Fail("unterminated quote");
        return false;
    }
    size_t s = m_pos;
    // At a blank the value stops only when what follows ends it, so manual 2 OR x gives "manual
    // 2"; a "(" also stops it, and trailing blanks are trimmed below.
    while (!AtEnd() && m_text[m_pos] != ')' && m_text[m_pos] != '<' && m_text[m_pos] != '(') {
        if (IsBlank(m_text[m_pos]) && endsValue(m_pos)) break;
        ++m_pos;
    }
    std::string_view v = m_text.substr(s, m_pos - s);
    while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
    if (v.empty()) { Fail("value expected"); return false; }
    for (char c : v) {
        // Doubling each backslash makes it a literal backslash in the pattern instead of an
        // escape; stars and question marks stay wildcards.
        if (c == '\\') value->push_back('\\');
        value->push_back(c);
    }
    return true;
}

}  // namespace searchkit
