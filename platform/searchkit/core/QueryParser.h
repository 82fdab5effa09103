// Turns a query text into a tree of QueryNode; refuses a text that breaks the grammar.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "QueryNode.h"

namespace searchkit {

class QueryParser {
public:
    // Returns null and a reason when the text is malformed.
    static std::unique_ptr<QueryNode> Parse(std::string_view text, std::string* error);

    // Splits a term or field value into word patterns: runs of letters, digits, "*" and "?".
    // With escaped, a backslash and the character after it separate words (a value's pattern).
    static std::vector<std::string> SplitWords(std::string_view text, bool escaped = false);

private:
    explicit QueryParser(std::string_view text) : m_text(text) {}

    using Node = std::unique_ptr<QueryNode>;
    Node ParseOr();
    Node ParseAnd();
    Node ParseOperand();
    Node ParseTerm();
    Node ParseFieldCondition(size_t nameEnd);
    bool ReadValue(std::string* value);

    // Operators at the current position (after blanks); each consumes only when it matches.
    bool TakeOrOperator();
    bool TakeAndOperator(QueryNode::Step* step);
    bool PeekTag(std::string* tag, size_t* end) const;
    bool AtBareWord(std::string_view word) const;

    void SkipBlanks();
    bool AtEnd() const { return m_pos >= m_text.size(); }
    Node Fail(const std::string& reason);

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
    int m_depth = 0;
};

}  // namespace searchkit
