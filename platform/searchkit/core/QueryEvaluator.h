// Evaluates a parsed query against one collection: the documents found, each with its score,
// and for listed documents their hits (the positions of the query's words, ascending).
//
// Positions are read only where they are needed: for the hits, for words in a row and for the
// proximity operators. Scores alone come from the documents and counts of the postings. The
// sides of an intersection are evaluated from the rarer one, each later side looking only at
// the documents found so far, which the postings' skip tables let it jump to.
#pragma once
#include <cstdint>
#include <map>
#include <memory_resource>
#include <string>
#include <vector>
#include "Arena.h"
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

struct ScoredDoc {
    uint32_t doc;
    uint32_t count;  // the occurrences the evaluation counted in it (of a word pattern: its hits)
    double score;
};

// The hits of a list of documents: those of docs[i] are hits[first[i]] to hits[first[i + 1] - 1].
struct DocHits {
    std::vector<uint32_t> docs;
    std::vector<uint32_t> first;
    std::vector<Hit> hits;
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

    // The documents the query finds, ascending, with their scores. False when the index turns
    // out damaged on the way.
    bool Evaluate(const QueryNode& query, std::vector<ScoredDoc>* found);
    // The hits of the query in each of the listed matches (sorted, as Evaluate found them).
    bool FindHits(const QueryNode& query, const std::vector<ScoredDoc>& matches, DocHits* found);

private:
    // The evaluation's own lists are taken from one arena, which is released with the evaluator.
    // A document's hits and spans exist only where positions are wanted: a match is small.
    using HitList = std::pmr::vector<Hit>;
    using SpanList = std::pmr::vector<Span>;
    struct Lists {
        explicit Lists(Arena* arena) : hits(arena), spans(arena) {}
        HitList hits;    // ascending, one per position
        SpanList spans;  // ascending starts; empty: every hit is a span
    };
    struct ListsDeleter {
        Arena* arena;
        void operator()(Lists* lists) const
        {
            lists->~Lists();
            arena->deallocate(lists, sizeof(Lists), alignof(Lists));
        }
    };
    struct Match {
        uint32_t doc;
        uint32_t count;  // words: their occurrences (or rows) in the document
        double score;
        std::unique_ptr<Lists, ListsDeleter> lists;  // null: no hits and no spans
    };
    struct Result {
        bool positional = false;  // the matches stand for word positions (proximity applies)
        std::vector<Match> docs;  // ascending document numbers
    };
    using Table = IndexReader::Table;

    Match NewMatch(uint32_t doc, double score, uint32_t count = 0)
    {
        return Match{doc, count, score, std::unique_ptr<Lists, ListsDeleter>(nullptr, ListsDeleter{&m_pool})};
    }
    static const HitList& Hits(const Match& m) { return m.lists ? m.lists->hits : kNoHits; }
    static const SpanList& Spans(const Match& m) { return m.lists ? m.lists->spans : kNoSpans; }
    Lists& ListsOf(Match& m)
    {
        if (!m.lists) m.lists.reset(new (m_pool.allocate(sizeof(Lists), alignof(Lists))) Lists(&m_pool));
        return *m.lists;
    }
    static const HitList kNoHits;
    static const SpanList kNoSpans;
    bool Run(const QueryNode& query, bool pos, const std::vector<uint32_t>* only, Result* r);

    // pos: the matches must carry their hits and spans.
    bool Eval(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    bool EvalOr(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    bool EvalChain(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    bool Apply(const QueryNode::Step& step, Result& a, Result& b, bool hits, Result* r);
    bool EvalWords(const QueryNode& n, bool pos, Result* r, const DocSet* only);
    // One word pattern of a term table (field: the field's number for the field terms, -1 for
    // the bodies): the documents with the occurrences' count, and with pos their hits (a field
    // term's positions count the words of its field). *docs: the documents that hold a matching
    // word in the whole collection.
    bool EvalWord(Table table, const std::string& pattern, int field, bool pos, Result* r, const DocSet* only,
                  uint32_t* docs);
    // Words in a row: keeps the documents of parts[0] where the words follow each other, with
    // their rows as spans.
    void Rows(std::vector<Result>& parts, Result* r);
    // FindHits for a query of one word pattern: the matches' counts are their hits.
    bool WordHits(const std::string& pattern, const std::vector<ScoredDoc>& matches, DocHits* found);
    bool EvalContains(const QueryNode& n, Result* r, const DocSet* only);
    bool ContainsWords(const QueryNode& n, int field, Result* r, const DocSet* only);
    bool ScanContains(const QueryNode& n, Result* r, const DocSet* only);
    bool EvalMatches(const QueryNode& n, Result* r, const DocSet* only);
    bool ExpandPattern(Table table, const std::string& pattern, int field, const std::vector<uint32_t>** terms);
    // The documents a node may find at most, to order the sides of an intersection.
    bool Estimate(const QueryNode& n, uint64_t* docs);
    bool FieldValue(uint32_t doc, const std::string& field, std::string_view* value, bool* found);
    // Whether the step holds between a and b in their document; out takes the spans that do,
    // and with hits the hits that took part.
    bool Proximity(const QueryNode::Step& step, Match& a, Match& b, bool hits, Match* out);

    void Combine(Result& a, Result& b, bool both, Result* out);
    static void SpansOf(const Match& m, std::vector<Span>* spans);
    void MergeHits(const HitList& a, const HitList& b, HitList* out);

    Arena m_pool;
    const IndexReader& m_index;
    double m_avgWords;
    std::map<std::string, std::vector<uint32_t>> m_expansions;  // pattern (table, field) -> terms
    std::vector<uint32_t> m_sentences, m_paragraphs;
    // Scratch lists of the proximity test, kept from document to document.
    std::vector<Span> m_sa, m_sb, m_keep, m_spans, m_rowSpans;
    std::vector<Hit> m_rowHits;
    // SortByPosition: a long run's positions marked, and its hits by position (in documents of
    // up to kMarkedWords words).
    void SortByPosition(Hit* first, Hit* last, uint32_t words);
    static const uint32_t kMarkedWords = 65536;
    std::vector<uint64_t> m_runMarks;
    std::vector<Hit> m_runHits;
    std::vector<uint32_t> m_counts;  // per document, where m_seen has its bit
    std::vector<uint64_t> m_seen;
    std::vector<std::vector<uint32_t>> m_positions;  // per word of a field's row
    std::vector<char> m_qa, m_qb;
    HitList m_all{&m_pool};
    std::string m_error;  // set when the index turned out damaged during a comparison
};

}  // namespace searchkit
