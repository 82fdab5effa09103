// Evaluates a parsed query against one collection: the documents found, each with its score
// and, when asked for, its hits (the positions of the query's words in the document, ascending).
//
// Positions are read only where they are needed: for the hits, for words in a row and for the
// proximity operators. Scores alone come from the documents and counts of the postings. The
// sides of an intersection are evaluated from the rarer one, each later side looking only at
// the documents found so far, which the postings' skip tables let it jump to.
#pragma once
#include <cstdint>
#include <map>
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
    uint32_t count = 0;       // while evaluating words: their occurrences (or rows) in the document
    std::vector<Hit> hits;    // ascending, one per position (when hits are wanted)
    std::vector<Span> spans;  // while evaluating: ascending starts; empty: every hit is a span
};

// A sorted list of documents that an evaluation is limited to, with a membership test.
class DocSet {
public:
    DocSet(std::vector<uint32_t> docs, uint32_t docCount) : m_docs(std::move(docs)), m_docCount(docCount) {}
    const std::vector<uint32_t>& Docs() const { return m_docs; }
    size_t Size() const { return m_docs.size(); }
    bool Contains(uint32_t doc) const;

private:
    std::vector<uint32_t> m_docs;
    uint32_t m_docCount;
    mutable std::vector<uint8_t> m_bits;  // made on the first membership test
};

class QueryEvaluator {
public:
    explicit QueryEvaluator(const IndexReader& index);

    // The documents the query finds, ascending, with their scores, and with their hits when
    // hits is true. With only, the documents of that sorted list alone are looked at. False
    // when the index turns out damaged on the way.
    bool Evaluate(const QueryNode& query, bool hits, const std::vector<uint32_t>* only, std::vector<DocMatch>* found);

private:
    using Match = DocMatch;
    struct Result {
        bool positional = false;  // the matches stand for word positions (proximity applies)
        std::vector<Match> docs;  // ascending document numbers
    };
    using Table = IndexReader::Table;

    // pos: the matches must carry their hits and spans.
    bool Eval(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    bool EvalOr(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    bool EvalChain(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    bool Apply(const QueryNode::Step& step, Result& a, Result& b, Result* r);
    bool EvalWords(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    // One word pattern of a term table: the documents with the occurrences' count, and with
    // pos their hits (a field term's positions count the words of its field). *docs: the
    // documents that hold a matching word in the whole collection.
    bool EvalWord(Table table, const std::string& pattern, int field, bool pos, Result* r, const DocSet* only,
                  uint32_t* docs);
    // Words in a row: keeps the documents of parts[0] where the words follow each other, with
    // their rows as spans.
    static void Rows(std::vector<Result>& parts, Result* r);
    bool EvalContains(const QueryNode& n, Result* r, const DocSet* only);
    bool ScanContains(const QueryNode& n, Result* r, const DocSet* only);
    bool EvalMatches(const QueryNode& n, Result* r, const DocSet* only);
    bool ExpandPattern(Table table, const std::string& pattern, int field, const std::vector<uint32_t>** terms);
    // The documents a node may find at most, to order the sides of an intersection.
    bool Estimate(const QueryNode& n, uint64_t* docs);
    bool FieldValue(uint32_t doc, const std::string& field, std::string_view* value, bool* found);
    bool Proximity(const QueryNode::Step& step, Match& a, Match& b, Match* out);
    double WordsScore(bool many, uint32_t df, uint32_t tf, uint32_t words) const;

    static void Combine(Result& a, Result& b, bool both, Result* out);
    static std::vector<Span> SpansOf(const Match& m);
    static std::vector<Hit> MergeHits(const std::vector<Hit>& a, const std::vector<Hit>& b);

    const IndexReader& m_index;
    double m_avgWords;
    std::map<std::string, std::vector<uint32_t>> m_expansions;  // pattern (table, field) -> terms
    std::vector<uint32_t> m_sentences, m_paragraphs;
    std::string m_error;  // set when the index turned out damaged during a comparison
};

}  // namespace searchkit
