// Evaluates a parsed query against one collection: the documents found, each with its score
// and its hits (the positions of the query's words in the document, ascending).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "IndexReader.h"
#include "QueryNode.h"

namespace searchkit {

struct Hit {
    uint32_t position;  // word offset in the document
    uint32_t term;      // index of the term in the dictionary
    uint32_t variant;   // its spelling (0: the folded word)
};

struct Span {
    uint32_t start, end;  // first and last word offset
};

struct DocMatch {
    uint32_t doc = 0;
    double score = 0;
    std::vector<Hit> hits;    // ascending, one per position
    std::vector<Span> spans;  // while evaluating: ascending starts; empty: every hit is a span
};

class QueryEvaluator {
public:
    explicit QueryEvaluator(const IndexReader& index);

    // false when the index turns out damaged on the way.
    bool Evaluate(const QueryNode& query, std::vector<DocMatch>* found);

private:
    using Match = DocMatch;
    struct Result {
        bool positional = false;  // the matches carry word positions
        std::vector<Match> docs;  // ascending document numbers
    };

    // Each evaluation may be limited to the documents of a sorted list (null: every document);
    // an AND-like operator limits its second side to the documents its first side found.
    using DocList = std::vector<uint32_t>;
    bool Eval(const QueryNode& n, Result* r, const DocList* only);
    bool EvalOr(const QueryNode& n, Result* r, const DocList* only);
    bool EvalChain(const QueryNode& n, Result* r, const DocList* only);
    bool Apply(const QueryNode::Step& step, Result& a, Result& b, Result* r);
    bool EvalWords(const QueryNode& n, Result* r, const DocList* only);
    bool EvalWord(const std::string& pattern, Result* r, const DocList* only, uint32_t* docs);
    bool EvalContains(const QueryNode& n, Result* r, const DocList* only);
    bool EvalMatches(const QueryNode& n, Result* r, const DocList* only);
    bool ExpandPattern(const std::string& pattern, std::vector<uint32_t>* terms);
    bool FieldValue(uint32_t doc, const std::string& field, std::string_view* value, bool* found);
    bool Proximity(const QueryNode::Step& step, Match& a, Match& b, Match* out);

    static void Combine(Result& a, Result& b, bool both, Result* out);
    static std::vector<Span> SpansOf(const Match& m);
    static std::vector<Hit> MergeHits(const std::vector<Hit>& a, const std::vector<Hit>& b);

    const IndexReader& m_index;
    double m_avgWords;
    std::vector<uint32_t> m_sentences, m_paragraphs;
    std::string m_error;  // set when the index turned out damaged during a comparison
};

}  // namespace searchkit
