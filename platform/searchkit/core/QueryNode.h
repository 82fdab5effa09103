// The parsed form of a query text (see the grammar in searchkit.h).
//
// Operators of one level are kept flat: a chain "a OR b OR c" is one Or node with three
// operands, "a AND b <NEAR/3> c" one Chain node with three operands and two steps, applied from
// left to right. The tree is only as deep as the text nests parentheses, <MANY> and <FILTER>,
// which the parser bounds, so neither evaluating nor freeing a tree recurses once per operand.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace searchkit {

struct QueryNode {
    enum Kind {
        Words,     // words in a row: words
        Contains,  // field <CONTAINS> value: field, words (the value's words)
        Matches,   // field <MATCHES> value: field, value (a pattern, see below)
        Filter,    // <FILTER>(operands[0])
        Or,        // operands[0] OR operands[1] OR ...
        Chain      // operands[0] steps[0] operands[1] steps[1] ...: the AND-like operators
    };
    enum Op { And, Near, Sentence, Paragraph, Phrase };
    struct Step {
        Op op;
        uint32_t distance;  // Near
    };

    explicit QueryNode(Kind k) : kind(k) {}

    Kind kind;
    bool many = false;               // Words: ranked by density
    std::vector<std::string> words;  // word patterns
    // Matches: a pattern of "*" and "?" in which a backslash makes the next character literal.
    std::string field, value;
    std::vector<std::unique_ptr<QueryNode>> operands;
    std::vector<Step> steps;         // Chain: one fewer than operands
};

}  // namespace searchkit
