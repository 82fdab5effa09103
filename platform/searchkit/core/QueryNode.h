// The parsed form of a query text (see the grammar in searchkit.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace searchkit {

struct QueryNode {
    enum Kind {
        Words,      // words in a row: words
        Contains,   // field <CONTAINS> value: field, words (the value's words)
        Matches,    // field <MATCHES> value: field, value
        Filter,     // <FILTER>(left)
        And, Or, Near, Sentence, Paragraph, Phrase  // left op right
    };

    explicit QueryNode(Kind k) : kind(k) {}

    Kind kind;
    bool many = false;               // Words: ranked by density
    std::vector<std::string> words;  // word patterns
    std::string field, value;
    uint32_t distance = 0;           // Near
    std::unique_ptr<QueryNode> left, right;
};

}  // namespace searchkit
