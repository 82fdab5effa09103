/*
 * Evaluates a parsed query tree against an IndexReader, producing for each matching document a
 * Match with a score, an occurrence count and, when positions are asked for, lists of hits and
 * spans. Eval dispatches on the node kind. Word patterns are expanded to index terms, cached per
 * table, field and text, and read through PostingCursors. OR results are merged, and AND-like
 * chains narrow each later side by passing down a DocSet of the documents found so far. Results
 * are kept in ascending document order, which Combine, Apply and Rows rely on when they step two
 * lists together. Scratch vectors held by the evaluator are reused from call to call.
 */
#include "QueryEvaluator.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include "TextLayout.h"
#include "WordPattern.h"

namespace searchkit {

namespace {
// Used with std::sort, which is not stable, so hits at one position may come out in any order
// among themselves.
bool ByPosition(const Hit& a, const Hit& b) { return a.position < b.position; }

// Calls f(doc) for every document of the set, or of the collection when there is no set.
template <class F>
bool ForEachDoc(const DocSet* only, uint32_t count, F f)
{
    if (only) {
        // A false from f ends the walk and is passed up, so callers use it to report errors.
        for (uint32_t d : only->Docs())
            if (!f(d)) return false;
        return true;
    }
    for (uint32_t d = 0; d < count; ++d)
        if (!f(d)) return false;
    return true;
}

// Calls take() at every document of the cursor's postings that the set holds (every document
// without a set): by jumping to each document of a set much smaller than the postings, else by
// walking the postings.
template <class F>
bool Walk(PostingCursor& c, const DocSet* only, F take)
{
    // The factor 8 picks the path. With 100 set documents and 2000 postings, 800 < 2000, so each
    // set document is sought with SkipTo. With 300 set documents, 2400 ≥ 2000, so the postings are
    // read in full and each one is checked against the set's bitmap.
    if (!only) {
        while (c.Next())
            if (!take()) return false;
    } else if (only->Size() * 8 < c.Docs()) {
        for (uint32_t d : only->Docs()) {
            // A failed SkipTo ends the jumps; c.Ok() below tells whether that was the end of the
            // postings or an error.
            if (!c.SkipTo(d)) break;
            if (c.Doc() == d && !take()) return false;
        }
    } else {
        while (c.Next())
            if (only->Contains(c.Doc()) && !take()) return false;
    }
    // Reaching the end of the postings counts as success; only a cursor error makes this false.
    return c.Ok();
}

// Moves the cursor to its next document that the set holds (any document without a set); *at
// keeps the cursor's place in the set. False at the end.
bool NextIn(PostingCursor& c, const DocSet* only, size_t* at)
{
    if (!only) return c.Next();
    const std::vector<uint32_t>& docs = only->Docs();
    if (only->Size() * 8 < c.Docs()) {
        while (*at < docs.size()) {
            const uint32_t d = docs[(*at)++];
            if (!c.SkipTo(d)) return false;
            if (c.Doc() == d) return true;
            while (*at < docs.size() && docs[*at] < c.Doc()) ++*at;
        }
        return false;
    }
    while (c.Next())
        if (only->Contains(c.Doc())) return true;
    return false;
}

// A document's short run of hits (the usual one) in position order, by insertion.
void InsertByPosition(Hit* first, Hit* last)
{
    for (Hit* i = first + 1; i < last; ++i) {
        if (i[-1].position < i->position) continue;
        const Hit h = *i;
        Hit* j = i;
        for (; j > first && j[-1].position > h.position; --j) *j = j[-1];
        *j = h;
    }
}

// Names are equal when they have the same length and the same FoldChar at every character; the
// special field names below are matched this way.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

// Keeps the order of the matches, so sorted matches give a sorted list for a DocSet.
template <class M>
std::vector<uint32_t> DocsOf(const std::vector<M>& matches)
{
    std::vector<uint32_t> docs;
    docs.reserve(matches.size());
    for (const M& m : matches) docs.push_back(m.doc);
    return docs;
}
}  // namespace

bool DocSet::Contains(uint32_t doc) const
{
    // The bitmap is built on the first Contains from the document list and then kept, so m_bits
    // changes inside a const method. Documents at or past m_docCount are left out. With m_docCount
    // 20, 3 bytes are made, and doc 13 sets bit 5 of byte 1.
    if (m_bits.empty()) {
        m_bits.assign(m_docCount / 8 + 1, 0);
        for (uint32_t d : m_docs)
            if (d < m_docCount) m_bits[d >> 3] |= uint8_t(1u << (d & 7));
    }
    return doc < m_docCount && ((m_bits[doc >> 3] >> (doc & 7)) & 1);
}

const QueryEvaluator::HitList QueryEvaluator::kNoHits;
const QueryEvaluator::SpanList QueryEvaluator::kNoSpans;

QueryEvaluator::QueryEvaluator(const IndexReader& index) : m_index(index)
{
    // The mean body words per document is the length norm for many-word scoring. An empty index,
    // or one with under one word per document, uses 1, so the division in EvalWords stays finite.
    m_avgWords = index.DocCount() ? double(index.Words()) / index.DocCount() : 1.0;
    if (m_avgWords < 1) m_avgWords = 1;
}

bool QueryEvaluator::Run(const QueryNode& query, bool pos, const std::vector<uint32_t>* only, Result* r)
{
    std::unique_ptr<DocSet> set;
    // A list of documents to keep becomes a DocSet bound to the index's document count; without
    // one, each node looks at the whole collection.
    if (only) set.reset(new DocSet(*only, m_index.DocCount()));
    return Eval(query, pos, r, set.get());
}

bool QueryEvaluator::Evaluate(const QueryNode& query, std::vector<ScoredDoc>* found)
{
    Result r;
    // Positions are not asked for, since only documents, counts and scores are needed here.
    if (!Run(query, false, nullptr, &r)) return false;
    found->clear();
    found->reserve(r.docs.size());
    for (const Match& m : r.docs) found->push_back(ScoredDoc{m.doc, m.count, m.score});
    return true;
}

bool QueryEvaluator::FindHits(const QueryNode& query, const std::vector<ScoredDoc>& matches, DocHits* found)
{
    // A single word pattern takes the direct path of WordHits, which fills the hit list in place
    // from the counts that Evaluate gave.
    if (query.kind == QueryNode::Words && query.words.size() == 1) return WordHits(query.words[0], matches, found);
    const std::vector<uint32_t> docs = DocsOf(matches);
    Result r;
    // The query is run again with positions, limited to the documents already found.
    if (!Run(query, true, &docs, &r)) return false;
    size_t total = 0;
    for (const Match& m : r.docs) total += Hits(m).size();
    found->docs.clear();
    // first holds run boundaries, so the hits of docs[i] are hits[first[i]] up to but not
    // including hits[first[i + 1]]. For example, two documents with 3 and 2 hits give first = {0,
    // 3, 5}.
    found->first.assign(1, 0);
    found->hits.clear();
    found->hits.reserve(total);
    for (const Match& m : r.docs) {
        found->docs.push_back(m.doc);
        found->hits.insert(found->hits.end(), Hits(m).begin(), Hits(m).end());
        found->first.push_back(uint32_t(found->hits.size()));
    }
    return true;
}

bool QueryEvaluator::Eval(const QueryNode& n, bool pos, Result* r, const DocSet* only)
{
    switch (n.kind) {
    case QueryNode::Words: return EvalWords(n, pos, r, only);
    case QueryNode::Contains: return EvalContains(n, r, only);
    case QueryNode::Matches: return EvalMatches(n, r, only);
    case QueryNode::Filter:
        // The operand's documents are kept but ranked alike, with score 1 and no lists; as a
        // non-positional result, an enclosing proximity step treats the filter as a plain
        // intersection.
        if (!Eval(*n.operands[0], false, r, only)) return false;
        r->positional = false;
        for (Match& m : r->docs) {
            m.score = 1.0;
            m.lists.reset();
        }
        return true;
    case QueryNode::Or: return EvalOr(n, pos, r, only);
    case QueryNode::Chain: return EvalChain(n, pos, r, only);
    }
    return false;
}

// Either side: the operands' results are merged as a binary counter merges, so that a long chain
// costs about its results times the logarithm of its length, and only that many partial results
// are held at once.
bool QueryEvaluator::EvalOr(const QueryNode& n, bool pos, Result* r, const DocSet* only)
{
    // The levels in pending fall from front to back, like the bits of a counter.
    std::vector<std::pair<Result, int>> pending;  // merged results with their level
    for (const auto& operand : n.operands) {
        Result x;
        if (!Eval(*operand, pos, &x, only)) return false;
        int level = 0;
        // Equal levels are merged and the level rises, like a carry. After four operands one
        // result of level 2 remains; after five, one of level 2 and one of level 0.
        while (!pending.empty() && pending.back().second == level) {
            Result merged;
            Combine(pending.back().first, x, false, &merged);
            x = std::move(merged);
            pending.pop_back();
            ++level;
        }
        pending.emplace_back(std::move(x), level);
    }
    // What remains is folded together from last to first. OR scores combine the same way in any
    // order, so the merge order changes nothing.
    Result x = std::move(pending.back().first);
    pending.pop_back();
    while (!pending.empty()) {
        Result merged;
        Combine(pending.back().first, x, false, &merged);
        x = std::move(merged);
        pending.pop_back();
    }
    *r = std::move(x);
    return true;
}

// The AND-like operators. Each side after the first looks only at the documents found so far.
// A chain of AND alone is evaluated from its rarest side on (the order changes nothing in the
// result); a chain with proximity operators goes from left to right, as they apply, starting its
// first step from the rarer side.
bool QueryEvaluator::EvalChain(const QueryNode& n, bool pos, Result* r, const DocSet* only)
{
    const size_t count = n.operands.size();
    bool proximity = false;
    // Any step other than And makes the chain positional and bound to its written order.
    for (const QueryNode::Step& s : n.steps) proximity = proximity || s.op != QueryNode::And;
    std::vector<std::pair<uint64_t, size_t>> cost(count);
    for (size_t i = 0; i < count; ++i) {
        cost[i].second = i;
        // With proximity only the first two sides can swap, so only they are estimated; the others
        // keep cost 0 and their place.
        if ((!proximity || i < 2) && !Estimate(*n.operands[i], &cost[i].first)) return false;
    }
    Result acc;
    if (!proximity) {
        // Sorting the (estimate, position) pairs puts the side with the fewest estimated documents
        // first; ties keep their written order.
        std::stable_sort(cost.begin(), cost.end());
        for (size_t k = 0; k < count; ++k) {
            const QueryNode& operand = *n.operands[cost[k].second];
            if (k == 0) {
                if (!Eval(operand, pos, &acc, only)) return false;
                continue;
            }
            if (acc.docs.empty()) break;  // nothing is left for the later sides to keep
            // Each later side is evaluated only over the documents still left, then intersected
            // with Combine.
            DocSet found(DocsOf(acc.docs), m_index.DocCount());
            Result b, out;
            if (!Eval(operand, pos, &b, &found)) return false;
            Combine(acc, b, true, &out);
            acc = std::move(out);
        }
        *r = std::move(acc);
        return true;
    }
    // Take "a NEAR b" with estimates 5000 for a and 40 for b. Here b is evaluated first over the
    // whole range, and a only over b's 40 documents.
    const bool rightFirst = cost[1].first < cost[0].first;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0) {
            if (!rightFirst && !Eval(*n.operands[0], true, &acc, only)) return false;
            continue;
        }
        Result a, b;
        if (i == 1 && rightFirst) {
            if (!Eval(*n.operands[1], true, &b, only)) return false;
            DocSet found(DocsOf(b.docs), m_index.DocCount());
            if (!Eval(*n.operands[0], true, &a, &found)) return false;
        } else {
            if (acc.docs.empty()) break;
            a = std::move(acc);
            DocSet found(DocsOf(a.docs), m_index.DocCount());
            if (!Eval(*n.operands[i], true, &b, &found)) return false;
        }
        // acc was moved into a, or is still empty, so it is reset before Apply appends to it.
        acc = Result();
        // steps[i - 1] joins operand i to everything before it, so the steps hold one entry fewer
        // than the operands.
        if (!Apply(n.steps[i - 1], a, b, pos, &acc)) return false;
    }
    *r = std::move(acc);
    return true;
}

bool QueryEvaluator::Apply(const QueryNode::Step& step, Result& a, Result& b, bool hits, Result* r)
{
    // A side without positions, such as a filter or a field test, has no distance to measure, so
    // the step falls back to a plain intersection.
    if (step.op == QueryNode::And || !a.positional || !b.positional) {
        Combine(a, b, true, r);
        return true;
    }
    r->positional = true;
    size_t i = 0, j = 0;
    while (i < a.docs.size() && j < b.docs.size()) {
        if (a.docs[i].doc < b.docs[j].doc) { ++i; continue; }
        if (b.docs[j].doc < a.docs[i].doc) { ++j; continue; }
        // Both sides hold this document; the pair is kept only if some span of each side meets the
        // step's rule.
        Match m = NewMatch(a.docs[i].doc, 0);
        if (Proximity(step, a.docs[i], b.docs[j], hits, &m)) r->docs.push_back(std::move(m));
        // Proximity sets m_error when a document's structure cannot be read, and that stops the
        // whole evaluation.
        if (!m_error.empty()) return false;
        ++i, ++j;
    }
    return true;
}

bool QueryEvaluator::ExpandPattern(Table table, const std::string& text, int field, const std::vector<uint32_t>** terms)
{
    // The cache key is the table byte, then the field number plus one (so -1 for no field gives
    // 0), then the pattern text. The same text in another field or table is therefore expanded
    // separately.
    std::string key = std::string(1, char(table)) + std::string(1, char(field + 1)) + text;
    auto it = m_expansions.find(key);
    if (it != m_expansions.end()) {
        *terms = &it->second;
        return true;
    }
    std::vector<uint32_t> found;
    WordPattern p(text);
    // Field terms begin with their field number as one byte, so the prefix search starts with it;
    // skip drops that byte before the pattern is matched.
    const std::string prefix = (field >= 0 ? std::string(1, char(field)) : std::string()) + std::string(p.Prefix());
    const size_t skip = field >= 0 ? 1 : 0;
    uint32_t at = 0;
    // The terms are sorted, so every word starting with the pattern's literal prefix lies in one
    // range from the lower bound, and the loop stops at the first that does not.
    if (!m_index.LowerBound(table, prefix, &at)) return false;
    for (; at < m_index.TermCount(table); ++at) {
        TermInfo t;
        if (!m_index.Term(table, at, &t)) return false;
        if (t.word.substr(0, prefix.size()) != prefix) break;
        if (p.Matches(t.word.substr(skip))) found.push_back(at);
        // An exact pattern is decided by the first term in the range alone.
        if (p.IsExact()) break;
    }
    *terms = &m_expansions.emplace(std::move(key), std::move(found)).first->second;
    return true;
}

bool QueryEvaluator::EvalWord(Table table, const std::string& pattern, int field, bool pos, Result* r,
                              const DocSet* only, uint32_t* docs)
{
    r->positional = true;
    *docs = 0;
    const std::vector<uint32_t>* terms;
    if (!ExpandPattern(table, pattern, field, &terms)) return false;
    // A body's positions stay below its words; a field's are not counted in the index.
    auto limit = [&](uint32_t doc, uint32_t count, uint32_t* words) {
        if (table != IndexReader::BodyTerms) {
            *words = UINT32_MAX;
            return true;
        }
        // A body posting that counts more occurrences than its document has words makes the
        // evaluation fail.
        return m_index.DocWords(doc, words) && count <= *words;
    };
    if (terms->size() == 1) {
        const uint32_t id = (*terms)[0];
        TermInfo t;
        if (!m_index.Term(table, id, &t)) return false;
        *docs = t.docs;
        PostingCursor c(m_index, t);
        // This reserves room for at most the smaller of the set and the term's documents.
        r->docs.reserve(only ? std::min<size_t>(only->Size(), t.docs) : t.docs);
        return Walk(c, only, [&] {
            uint32_t words;
            if (!limit(c.Doc(), c.Count(), &words)) return false;
            // The score is 0 here; EvalWords scores the matches afterwards.
            r->docs.push_back(NewMatch(c.Doc(), 0, c.Count()));
            if (!pos) return true;
            HitList& hits = ListsOf(r->docs.back()).hits;
            hits.reserve(c.Count());
            return c.Positions(words, [&](uint32_t p, uint32_t v) { hits.push_back(Hit{p, id, v}); });
        });
    }

    // Several words fit: their postings are merged by document.
    std::vector<PostingCursor> cursors;
    std::vector<size_t> listed(terms->size(), 0);  // each cursor's place in the set
    uint64_t total = 0;
    for (uint32_t id : *terms) {
        TermInfo t;
        if (!m_index.Term(table, id, &t)) return false;
        total += t.docs;
        cursors.emplace_back(m_index, t);
    }
    *docs = uint32_t(std::min<uint64_t>(m_index.DocCount(), total));
    r->docs.reserve(size_t(std::min<uint64_t>(only ? only->Size() : m_index.DocCount(), total)));
    if (!pos) {
        // Counts alone: added up per document, then read off in order.
        const uint32_t docCount = m_index.DocCount();
        // m_counts keeps values from earlier calls, but a count is read only where m_seen has its
        // bit, and the first term to reach a document overwrites it.
        m_counts.resize(docCount);
        m_seen.assign(size_t(docCount) / 64 + 1, 0);
        for (size_t k = 0; k < cursors.size(); ++k) {
            PostingCursor& c = cursors[k];
            while (NextIn(c, only, &listed[k])) {
                const uint32_t doc = c.Doc();
                uint32_t words;
                if (!limit(doc, c.Count(), &words)) return false;
                uint64_t& bits = m_seen[doc / 64];
                const uint64_t bit = uint64_t(1) << (doc % 64);
                // The first term to reach a document sets its count and later terms add theirs.
                // For example, two spellings with 3 and 2 occurrences give 5.
                m_counts[doc] = (bits & bit) ? m_counts[doc] + c.Count() : c.Count();
                bits |= bit;
            }
            if (!c.Ok()) return false;
        }
        // Reading the set bits word by word yields the documents in ascending order without a
        // sort.
        for (size_t w = 0; w < m_seen.size(); ++w)
            for (uint64_t bits = m_seen[w]; bits; bits &= bits - 1) {
                const uint32_t doc = uint32_t(w * 64 + __builtin_ctzll(bits));
                r->docs.push_back(NewMatch(doc, 0, m_counts[doc]));
            }
        return true;
    }
    using Head = std::pair<uint32_t, uint32_t>;  // document, cursor
    std::vector<Head> heap;
    // later turns the heap into a min-heap on document number, so its front is the lowest document
    // any cursor is on.
    auto later = [](const Head& a, const Head& b) { return a.first > b.first; };
    for (uint32_t k = 0; k < cursors.size(); ++k)
        if (NextIn(cursors[k], only, &listed[k])) heap.emplace_back(cursors[k].Doc(), k);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        const uint32_t doc = heap.front().first;
        uint32_t count = 0;
        m_rowHits.clear();
        // Every cursor on this document is drained into m_rowHits before the match is made; each
        // one is then advanced and pushed back if it has more.
        while (!heap.empty() && heap.front().first == doc) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const uint32_t k = heap.back().second;
            heap.pop_back();
            PostingCursor& c = cursors[k];
            uint32_t words;
            if (!limit(doc, c.Count(), &words)) return false;
            count += c.Count();
            const uint32_t id = (*terms)[k];
            if (!c.Positions(words, [&](uint32_t p, uint32_t v) { m_rowHits.push_back(Hit{p, id, v}); }))
                return false;
            if (NextIn(c, only, &listed[k])) {
                heap.emplace_back(c.Doc(), k);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
        Match m = NewMatch(doc, 0, count);
        // Hits of different terms interleave by position, so the row is sorted once per document.
        std::sort(m_rowHits.begin(), m_rowHits.end(), ByPosition);
        ListsOf(m).hits.assign(m_rowHits.begin(), m_rowHits.end());
        r->docs.push_back(std::move(m));
    }
    // A cursor that stopped on an error leaves the heap just as one at its end does; Ok tells them
    // apart.
    for (const PostingCursor& c : cursors)
        if (!c.Ok()) return false;
    return true;
}

// The hits of one word pattern straight into their list: the evaluation counted each match's
// hits, which places every document's run in the list; a walk over the postings reads the
// positions into those runs, and each run is put in position order. Nothing is merged or copied.
bool QueryEvaluator::WordHits(const std::string& pattern, const std::vector<ScoredDoc>& matches, DocHits* found)
{
    const std::vector<uint32_t>* terms;
    // Only body terms are used, because FindHits sends only a Words node with one pattern here.
    if (!ExpandPattern(IndexReader::BodyTerms, pattern, -1, &terms)) return false;
    std::vector<TermInfo> infos(terms->size());
    for (size_t k = 0; k < terms->size(); ++k)
        if (!m_index.Term(IndexReader::BodyTerms, (*terms)[k], &infos[k])) return false;

    const uint32_t docCount = m_index.DocCount();
    const DocSet only(DocsOf(matches), docCount);
    m_counts.resize(docCount);
    m_seen.assign(size_t(docCount) / 64 + 1, 0);
    for (size_t i = 0; i < matches.size(); ++i) {
        const uint32_t doc = matches[i].doc;
        // The matches must be strictly ascending, inside the collection and each with a nonzero
        // count, because the counts place the runs; any other input fails.
        if (doc >= docCount || (i > 0 && doc <= matches[i - 1].doc) || matches[i].count == 0) return false;
        m_seen[doc / 64] |= uint64_t(1) << (doc % 64);
        m_counts[doc] = matches[i].count;
    }
    // Each document's run: m_counts becomes where its next hit goes.
    found->docs.clear();
    found->first.assign(1, 0);
    uint64_t total = 0;
    for (size_t w = 0; w < m_seen.size(); ++w)
        for (uint64_t bits = m_seen[w]; bits; bits &= bits - 1) {
            const uint32_t doc = uint32_t(w * 64 + __builtin_ctzll(bits));
            const uint32_t count = m_counts[doc];
            // Counts become starting offsets through a running sum. For example, counts 3, 2 and 4
            // for documents 7, 9 and 12 give starts 0, 3 and 5, and first = {0, 3, 5, 9}.
            m_counts[doc] = uint32_t(total);
            total += count;
            // first holds 32-bit offsets, so a total beyond that range fails.
            if (total > UINT32_MAX) return false;
            found->docs.push_back(doc);
            found->first.push_back(uint32_t(total));
        }
    found->hits.resize(size_t(total));
    Hit* hits = found->hits.data();
    // The positions are read a window of documents at a time, every word's in turn, so that the
    // runs being filled stay few; each window's runs are then put in order.
    std::vector<PostingCursor> cursors;
    std::vector<size_t> listed(infos.size(), 0);
    std::vector<uint8_t> live(infos.size(), 0);
    cursors.reserve(infos.size());
    for (size_t k = 0; k < infos.size(); ++k) {
        cursors.emplace_back(m_index, infos[k]);
        // Each cursor moves to its first document in the set; live marks the cursors that still
        // have one.
        live[k] = NextIn(cursors[k], &only, &listed[k]);
        if (!live[k] && !cursors[k].Ok()) return false;
    }
    const uint32_t kWindow = 1024;
    size_t sorted = 0;  // the documents whose runs are full and in order
    // Each pass reads every cursor up to document end - 1, then orders the runs below end. With
    // documents 5 and 2000, the pass with end 1024 fills document 5's run and the pass with end
    // 2048 fills document 2000's.
    for (uint64_t end = kWindow; sorted < found->docs.size(); end += kWindow) {
        for (size_t k = 0; k < cursors.size(); ++k) {
            PostingCursor& c = cursors[k];
            const uint32_t id = (*terms)[k];
            while (live[k] && c.Doc() < end) {
                const uint32_t doc = c.Doc();
                uint32_t words, at = m_counts[doc];
                // A document the search did not find, or more hits than the run has room for, ends
                // the walk with failure.
                if (!m_index.DocWords(doc, &words) || !((m_seen[doc / 64] >> (doc % 64)) & 1) ||
                    uint64_t(at) + c.Count() > total)
                    return false;
                if (!c.Positions(words, [&](uint32_t p, uint32_t v) { hits[at++] = Hit{p, id, v}; })) return false;
                // m_counts[doc] now points past the hits written, ready for this document's next
                // term.
                m_counts[doc] = at;
                live[k] = NextIn(c, &only, &listed[k]);
                if (!live[k] && !c.Ok()) return false;
            }
        }
        for (; sorted < found->docs.size() && found->docs[sorted] < end; ++sorted) {
            // A run must be full: the walk read what the search counted.
            const uint32_t doc = found->docs[sorted];
            if (m_counts[doc] != found->first[sorted + 1]) return false;
            uint32_t words;
            // A run from a single term is left in the order its positions were read.
            if (infos.size() > 1 && m_index.DocWords(doc, &words))
                SortByPosition(hits + found->first[sorted], hits + found->first[sorted + 1], words);
        }
    }
    // The walk found no document that the search did not.
    return std::find(live.begin(), live.end(), 1) == live.end();
}

// A run's positions lie below the document's words and no two are the same: a long run that
// fills enough of them is put in order by marking each position and reading the marks in turn.
void QueryEvaluator::SortByPosition(Hit* first, Hit* last, uint32_t words)
{
    const size_t n = size_t(last - first);
    if (n <= 32) {
        InsertByPosition(first, last);
        return;
    }
    auto byPosition = [](const Hit& a, const Hit& b) { return a.position < b.position; };
    // Marking needs words/64 + 1 bitmap entries and one slot per word. It is used only when words
    // is at most kMarkedWords and the bitmap is no more than four times the hits. For example, 40
    // hits in a 10000-word document give 156 ≤ 160, so marking is used.
    if (words > kMarkedWords || words / 64 > 4 * n) {
        std::sort(first, last, byPosition);
        return;
    }
    m_runMarks.assign(words / 64 + 1, 0);
    if (m_runHits.size() < words) m_runHits.resize(words);
    for (const Hit* h = first; h < last; ++h) {
        const uint64_t bit = uint64_t(1) << (h->position % 64);
        if (h->position >= words || (m_runMarks[h->position / 64] & bit)) {
            std::sort(first, last, byPosition);  // not as the index promises: every hit is kept
            return;
        }
        m_runMarks[h->position / 64] |= bit;
        m_runHits[h->position] = *h;
    }
    Hit* out = first;
    // Set bits are read low to high, which writes the hits back over the run in position order.
    for (size_t w = 0; w < m_runMarks.size(); ++w)
        for (uint64_t bits = m_runMarks[w]; bits; bits &= bits - 1) *out++ = m_runHits[w * 64 + size_t(__builtin_ctzll(bits))];
}

// Words in a row: the first word at p, the second at p + 1, and so on.
void QueryEvaluator::Rows(std::vector<Result>& parts, Result* r)
{
    // Each part's matches are in document order, so at[] only moves forward across the first
    // part's documents.
    const size_t k = parts.size();
    std::vector<size_t> at(k, 0), ptr(k, 0);
    r->docs.reserve(parts[0].docs.size());
    for (Match& first : parts[0].docs) {
        bool inAll = true;
        for (size_t w = 1; w < k && inAll; ++w) {
            auto& docs = parts[w].docs;
            while (at[w] < docs.size() && docs[at[w]].doc < first.doc) ++at[w];
            inAll = at[w] < docs.size() && docs[at[w]].doc == first.doc;
        }
        if (!inAll) continue;
        // ptr restarts for each document and then only moves forward, following the first word's
        // hits in position order.
        std::fill(ptr.begin(), ptr.end(), 0);
        m_rowSpans.clear();
        m_rowHits.clear();
        for (const Hit& h : Hits(first)) {
            bool row = true;
            for (size_t w = 1; w < k && row; ++w) {
                const auto& hits = Hits(parts[w].docs[at[w]]);
                // For three words with the first at 10, the second must be at 11 and the third at
                // 12, which gives the span 10 to 12.
                uint32_t want = h.position + uint32_t(w);
                while (ptr[w] < hits.size() && hits[ptr[w]].position < want) ++ptr[w];
                row = ptr[w] < hits.size() && hits[ptr[w]].position == want;
            }
            if (!row) continue;
            m_rowSpans.push_back(Span{h.position, h.position + uint32_t(k - 1)});
            m_rowHits.push_back(h);
            for (size_t w = 1; w < k; ++w) m_rowHits.push_back(Hits(parts[w].docs[at[w]])[ptr[w]]);
        }
        if (m_rowSpans.empty()) continue;
        std::sort(m_rowHits.begin(), m_rowHits.end(), ByPosition);
        // One hit can belong to two overlapping rows, so a hit at a given position is kept only
        // once.
        m_rowHits.erase(std::unique(m_rowHits.begin(), m_rowHits.end(),
                                    [](const Hit& x, const Hit& y) { return x.position == y.position; }),
                        m_rowHits.end());
        // The count is the number of rows, which the scoring uses as the term frequency.
        Match m = NewMatch(first.doc, 0, uint32_t(m_rowSpans.size()));
        Lists& lists = ListsOf(m);
        lists.spans.assign(m_rowSpans.begin(), m_rowSpans.end());
        lists.hits.assign(m_rowHits.begin(), m_rowHits.end());
        r->docs.push_back(std::move(m));
    }
}


bool QueryEvaluator::EvalWords(const QueryNode& n, bool pos, Result* r, const DocSet* only)
{
    r->positional = true;
    if (n.words.empty()) return true;
    uint32_t df = 0;  // documents that hold the rarest word: the rarity of the term
    if (n.words.size() == 1) {
        if (!EvalWord(IndexReader::BodyTerms, n.words[0], -1, pos, r, only, &df)) return false;
    } else {
        std::vector<Result> parts(n.words.size());
        std::unique_ptr<DocSet> narrowed;
        for (size_t w = 0; w < n.words.size(); ++w) {
            uint32_t docs;
            // Every word needs positions to find rows, whatever pos asks, and each later word
            // looks only at the documents the previous one had.
            if (!EvalWord(IndexReader::BodyTerms, n.words[w], -1, true, &parts[w], w == 0 ? only : narrowed.get(), &docs))
                return false;
            df = w == 0 ? docs : std::min(df, docs);
            narrowed.reset(new DocSet(DocsOf(parts[w].docs), m_index.DocCount()));
        }
        Rows(parts, r);
        // Without pos, the lists were needed only for Rows, so they are dropped.
        if (!pos)
            for (Match& m : r->docs) m.lists.reset();
    }
    // Scores: occurrences saturate; <MANY> also weighs rarity and the density in the document.
    const double docs = std::max<uint32_t>(m_index.DocCount(), 1);
    // idf lies between 0 and 1. A word in all of 1000 documents gives log 2 / log 1001, about 0.1;
    // a word in one document gives 1.
    const double idf = std::log(1.0 + docs / std::max<uint32_t>(df, 1)) / std::log(1.0 + docs);
    for (Match& m : r->docs) {
        const double tf = double(m.count);
        if (n.many) {
            uint32_t words = 1;
            if (!m_index.DocWords(m.doc, &words)) return false;
            // Take tf 3, idf 1 and a document twice the average length: norm is 1.75 and the score
            // is 3 / (3 + 2.1), about 0.59. When n.many is false, the same match scores 3 / 4.
            double norm = 0.25 + 0.75 * std::max<uint32_t>(words, 1) / m_avgWords;
            m.score = (0.2 + 0.8 * idf) * tf / (tf + 1.2 * norm);
        } else {
            m.score = tf / (tf + 1.0);
        }
    }
    return true;
}

bool QueryEvaluator::FieldValue(uint32_t doc, const std::string& field, std::string_view* value, bool* found)
{
    // The name Exists is answered with "1" for every document without reading the index.
    if (SameName(field, "Exists")) {
        *value = "1";
        *found = true;
        return true;
    }
    return m_index.Field(doc, field, value, found);
}

// A field's words are terms of their own: the value's words in a row are found in their postings.
bool QueryEvaluator::EvalContains(const QueryNode& n, Result* r, const DocSet* only)
{
    r->positional = false;
    if (n.words.empty()) return true;
    if (SameName(n.field, "Exists")) {  // every document holds "1"
        // Only a single pattern that matches "1" can hold; any other words find nothing.
        if (n.words.size() != 1 || !WordPattern(n.words[0]).Matches("1")) return true;
        r->docs.reserve(only ? only->Size() : m_index.DocCount());
        return ForEachDoc(only, m_index.DocCount(), [&](uint32_t d) {
            r->docs.push_back(NewMatch(d, 1.0));
            return true;
        });
    }
    if (SameName(n.field, "PageMap")) return ScanContains(n, r, only);  // bytes, not words
    const int field = m_index.FieldNumber(n.field);
    if (field < 0) return true;  // no document carries it
    // The stepped cursor path is taken only for two or more words with no '*' or '?'; a single
    // word, or any wildcard, goes through EvalWord and Rows.
    bool exact = n.words.size() > 1;
    for (const std::string& w : n.words) exact = exact && w.find_first_of("*?") == std::string::npos;
    if (exact) return ContainsWords(n, field, r, only);
    std::vector<Result> parts(n.words.size());
    std::unique_ptr<DocSet> narrowed;
    for (size_t w = 0; w < n.words.size(); ++w) {
        uint32_t docs;
        // Positions are read only when rows have to be found among several words.
        if (!EvalWord(IndexReader::FieldTerms, n.words[w], field, n.words.size() > 1, &parts[w],
                      w == 0 ? only : narrowed.get(), &docs))
            return false;
        if (w + 1 < n.words.size()) narrowed.reset(new DocSet(DocsOf(parts[w].docs), m_index.DocCount()));
    }
    Result rows;
    if (parts.size() > 1) Rows(parts, &rows);
    // A field either holds the words or does not, so every match scores 1.
    for (const Match& m : parts.size() > 1 ? rows.docs : parts[0].docs) r->docs.push_back(NewMatch(m.doc, 1.0));
    return true;
}

// Words without wildcards in a row of a field's value: the words' postings are stepped
// together, and the positions read only where every word is present.
bool QueryEvaluator::ContainsWords(const QueryNode& n, int field, Result* r, const DocSet* only)
{
    const size_t k = n.words.size();
    std::vector<PostingCursor> cursors;
    for (const std::string& w : n.words) {
        const std::vector<uint32_t>* terms;
        if (!ExpandPattern(IndexReader::FieldTerms, w, field, &terms)) return false;
        if (terms->empty()) return true;  // a word no value holds
        TermInfo t;
        // A pattern without wildcards expands to at most its own term, so the first one is used.
        if (!m_index.Term(IndexReader::FieldTerms, (*terms)[0], &t)) return false;
        cursors.emplace_back(m_index, t);
    }
    if (m_positions.size() < k) m_positions.resize(k);
    size_t listed = 0;
    while (NextIn(cursors[0], only, &listed)) {
        const uint32_t doc = cursors[0].Doc();
        bool all = true, ended = false;
        for (size_t w = 1; w < k && all; ++w) {
            if (!cursors[w].SkipTo(doc)) ended = true;  // a later word has no more documents
            all = !ended && cursors[w].Doc() == doc;
        }
        if (ended) break;
        if (!all) continue;
        for (size_t w = 0; w < k; ++w) {
            m_positions[w].clear();
            // Field positions have no word count to bound them, hence UINT32_MAX.
            if (!cursors[w].Positions(UINT32_MAX, [&](uint32_t p, uint32_t) { m_positions[w].push_back(p); }))
                return false;
        }
        bool row = false;
        // One position with every later word right after it is enough, and the document is added
        // once.
        for (uint32_t p : m_positions[0]) {
            row = true;
            for (size_t w = 1; w < k && row; ++w)
                row = std::binary_search(m_positions[w].begin(), m_positions[w].end(), p + uint32_t(w));
            if (row) break;
        }
        if (row) r->docs.push_back(NewMatch(doc, 1.0));
    }
    for (const PostingCursor& c : cursors)
        if (!c.Ok()) return false;
    return true;
}

bool QueryEvaluator::ScanContains(const QueryNode& n, Result* r, const DocSet* only)
{
    std::vector<WordPattern> patterns;
    for (const std::string& w : n.words) patterns.emplace_back(w);
    std::vector<std::string> words;
    return ForEachDoc(only, m_index.DocCount(), [&](uint32_t d) {
        std::string_view v;
        bool found;
        if (!FieldValue(d, n.field, &v, &found)) return false;
        if (!found) return true;
        words.clear();
        // The value is split into runs of word characters, folded, and the patterns must match
        // consecutive words. For example, the patterns ab and b match the words x, ab, b starting
        // at word 1.
        for (size_t i = 0; i < v.size();) {
            if (!IsWordChar(v[i])) { ++i; continue; }
            std::string w;
            while (i < v.size() && IsWordChar(v[i])) w.push_back(FoldChar(v[i++]));
            words.push_back(std::move(w));
        }
        bool hit = false;
        for (size_t s = 0; !hit && s + patterns.size() <= words.size(); ++s) {
            hit = true;
            for (size_t k = 0; hit && k < patterns.size(); ++k) hit = patterns[k].Matches(words[s + k]);
        }
        if (hit) r->docs.push_back(NewMatch(d, 1.0));
        return true;
    });
}

bool QueryEvaluator::EvalMatches(const QueryNode& n, Result* r, const DocSet* only)
{
    r->positional = false;
    std::string folded;
    // A key pattern that reduces to a literal is folded and looked up directly through FindKey;
    // any other pattern scans every document's field value.
    if (SameName(n.field, "VdkVgwKey") && LiteralOfPattern(n.value, &folded)) {
        for (char& c : folded) c = FoldChar(c);
        uint32_t doc;
        bool found;
        if (!m_index.FindKey(folded, &doc, &found)) return false;
        // With a set, the key's one document must also belong to it.
        if (found && (!only || only->Contains(doc))) r->docs.push_back(NewMatch(doc, 1.0));
        return true;
    }
    return ForEachDoc(only, m_index.DocCount(), [&](uint32_t d) {
        std::string_view v;
        bool found;
        if (!FieldValue(d, n.field, &v, &found)) return false;
        if (found && WildcardMatch(n.value, v)) r->docs.push_back(NewMatch(d, 1.0));
        return true;
    });
}

bool QueryEvaluator::Estimate(const QueryNode& n, uint64_t* docs)
{
    const uint64_t all = m_index.DocCount();
    auto words = [&](Table table, int field, const std::vector<std::string>& patterns) {
        uint64_t least = all;
        for (const std::string& w : patterns) {
            const std::vector<uint32_t>* terms;
            if (!ExpandPattern(table, w, field, &terms)) return false;
            uint64_t sum = 0;
            for (uint32_t id : *terms) {
                TermInfo t;
                if (!m_index.Term(table, id, &t)) return false;
                sum += t.docs;
            }
            least = std::min(least, sum);
        }
        *docs = patterns.empty() ? 0 : least;
        return true;
    };
    std::string literal;
    switch (n.kind) {
    case QueryNode::Words: return words(IndexReader::BodyTerms, -1, n.words);
    case QueryNode::Contains: {
        const int field = m_index.FieldNumber(n.field);
        if (SameName(n.field, "Exists") || SameName(n.field, "PageMap") || field < 0) {
            *docs = field < 0 && !SameName(n.field, "Exists") ? 0 : all;
            return true;
        }
        return words(IndexReader::FieldTerms, field, n.words);
    }
    case QueryNode::Matches:
        *docs = SameName(n.field, "VdkVgwKey") && LiteralOfPattern(n.value, &literal) ? 1 : all;
        return true;
    case QueryNode::Filter: return Estimate(*n.operands[0], docs);
    case QueryNode::Or:
    case QueryNode::Chain: {
        const bool either = n.kind == QueryNode::Or;
        uint64_t total = either ? 0 : all;
        for (const auto& o : n.operands) {
            uint64_t d;
            if (!Estimate(*o, &d)) return false;
            // An OR adds its sides up to the collection size, and a chain keeps its smallest side.
            total = either ? std::min(all, total + d) : std::min(total, d);
        }
        *docs = total;
        return true;
    }
    }
    return false;
}

void QueryEvaluator::SpansOf(const Match& m, std::vector<Span>* spans)
{
    // A match without spans uses each hit as a one-word span, so a hit at 7 becomes the span 7 to
    // 7.
    if (!Spans(m).empty()) {
        spans->assign(Spans(m).begin(), Spans(m).end());
        return;
    }
    spans->clear();
    spans->reserve(Hits(m).size());
    for (const Hit& h : Hits(m)) spans->push_back(Span{h.position, h.position});
}

void QueryEvaluator::MergeHits(const HitList& a, const HitList& b, HitList* out)
{
    out->clear();
    out->reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // Both lists are in position order; a position found on both sides is taken once, from a.
        if (j == b.size() || (i < a.size() && a[i].position < b[j].position)) out->push_back(a[i++]);
        else if (i == a.size() || b[j].position < a[i].position) out->push_back(b[j++]);
        else { out->push_back(a[i++]); ++j; }
    }
}

void QueryEvaluator::Combine(Result& a, Result& b, bool both, Result* out)
{
    // When both is true, only shared documents are kept, with the lower score. Otherwise every
    // document of either side is kept, and a shared one scores as independent chances: 0.5 and 0.4
    // give 1 - 0.5 × 0.6 = 0.7.
    out->positional = a.positional || b.positional;
    auto merged = [&](Match& x, Match& y) {
        Match m = NewMatch(x.doc, both ? std::min(x.score, y.score) : 1 - (1 - x.score) * (1 - y.score));
        if (!Spans(x).empty() || !Spans(y).empty()) {
            // Ordered by start, then end: the same spans whichever side was evaluated first.
            SpansOf(x, &m_sa);
            SpansOf(y, &m_sb);
            SpanList& spans = ListsOf(m).spans;
            spans.resize(m_sa.size() + m_sb.size());
            std::merge(m_sa.begin(), m_sa.end(), m_sb.begin(), m_sb.end(), spans.begin(),
                       [](const Span& p, const Span& q) { return p.start != q.start ? p.start < q.start : p.end < q.end; });
        }
        if (!Hits(x).empty() || !Hits(y).empty()) MergeHits(Hits(x), Hits(y), &ListsOf(m).hits);
        return m;
    };
    size_t i = 0, j = 0;
    while (i < a.docs.size() || j < b.docs.size()) {
        if (j == b.docs.size() || (i < a.docs.size() && a.docs[i].doc < b.docs[j].doc)) {
            // A document found on one side only is moved out whole, lists and all.
            if (!both) out->docs.push_back(std::move(a.docs[i]));
            ++i;
        } else if (i == a.docs.size() || b.docs[j].doc < a.docs[i].doc) {
            if (!both) out->docs.push_back(std::move(b.docs[j]));
            ++j;
        } else {
            out->docs.push_back(merged(a.docs[i], b.docs[j]));
            ++i, ++j;
        }
    }
}

bool QueryEvaluator::Proximity(const QueryNode::Step& n, Match& a, Match& b, bool hits, Match* out)
{
    std::vector<Span>& sa = m_sa;
    std::vector<Span>& sb = m_sb;
    SpansOf(a, &sa);
    SpansOf(b, &sb);
    // Without positions on one side there is nothing to measure, so the step fails for this
    // document.
    if (sa.empty() || sb.empty()) return false;
    auto byStart = [](const Span& p, const Span& q) { return p.start < q.start; };
    std::vector<char>& qa = m_qa;
    std::vector<char>& qb = m_qb;
    qa.assign(sa.size(), 0);
    qb.assign(sb.size(), 0);
    std::vector<Span>& spans = m_spans;
    spans.clear();

    if (n.op == QueryNode::Phrase || n.op == QueryNode::Near) {
        uint32_t longest = 0;
        for (const Span& s : sb) longest = std::max(longest, s.end - s.start);
        const uint32_t d = n.op == QueryNode::Phrase ? 0 : n.distance;
        for (size_t i = 0; i < sa.size(); ++i) {
            // Only b spans starting at or after lo can still reach a's span, allowing for the
            // distance and the longest b span. A span at 50 with distance 3 and a longest b span
            // of 2 starts the search at 45.
            uint64_t lo = sa[i].start > uint64_t(d) + longest ? sa[i].start - d - longest : 0;
            size_t j = std::lower_bound(sb.begin(), sb.end(), Span{uint32_t(lo), 0}, byStart) - sb.begin();
            int64_t best = -1;
            uint32_t bestGap = 0;
            // sb is in start order, so the scan stops at the first b span that starts beyond a's
            // end plus d plus one.
            for (; j < sb.size() && uint64_t(sb[j].start) <= uint64_t(sa[i].end) + d + 1; ++j) {
                bool ok;
                uint32_t gap;
                if (n.op == QueryNode::Phrase) {
                    // A phrase needs b to begin right after a ends, so an a span from 10 to 11
                    // needs b to start at 12.
                    ok = sb[j].start == sa[i].end + 1;
                    gap = 0;
                } else {
                    // The gap runs from one span's end to the other's start and is 0 when they
                    // overlap. For example, a ending at 10 and b starting at 13 gives gap 3, which
                    // is near for any distance of 3 or more.
                    gap = sb[j].start > sa[i].end ? sb[j].start - sa[i].end
                          : sa[i].start > sb[j].end ? sa[i].start - sb[j].end : 0;
                    ok = gap <= d;
                }
                if (!ok) continue;
                qa[i] = qb[j] = 1;
                // Every b span in reach marks both sides as taking part, and a's span is joined
                // with the b span of smallest gap.
                if (best < 0 || gap < bestGap) { best = int64_t(j); bestGap = gap; }
            }
            if (best >= 0)
                spans.push_back(Span{std::min(sa[i].start, sb[best].start), std::max(sa[i].end, sb[best].end)});
        }
    } else {
        // starts is only a reference to one of the two members, so it is chosen before Structure
        // fills them.
        std::vector<uint32_t>& starts = n.op == QueryNode::Sentence ? m_sentences : m_paragraphs;
        if (!m_index.Structure(a.doc, &m_sentences, &m_paragraphs)) {
            m_error = "damaged";
            return false;
        }
        auto unit = [&](uint32_t pos) {
            // A position's unit is the count of unit starts at or before it, so starts {0, 12, 30}
            // put position 15 in unit 2.
            return uint32_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin());
        };
        std::vector<uint32_t> ua, ub;
        for (const Span& s : sa) ua.push_back(unit(s.start));
        for (const Span& s : sb) ub.push_back(unit(s.start));
        std::vector<uint32_t> sortedA(ua), sortedB(ub);
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedB.begin(), sortedB.end());
        for (size_t i = 0; i < sa.size(); ++i) qa[i] = std::binary_search(sortedB.begin(), sortedB.end(), ua[i]);
        for (size_t j = 0; j < sb.size(); ++j) qb[j] = std::binary_search(sortedA.begin(), sortedA.end(), ub[j]);
        // One span per unit that holds both sides.
        std::vector<std::pair<uint32_t, Span>> parts;
        for (size_t i = 0; i < sa.size(); ++i) if (qa[i]) parts.push_back({ua[i], sa[i]});
        for (size_t j = 0; j < sb.size(); ++j) if (qb[j]) parts.push_back({ub[j], sb[j]});
        // Parts of the same unit end up next to each other and are joined into one span covering
        // them all.
        std::sort(parts.begin(), parts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t k = 0; k < parts.size();) {
            Span s = parts[k].second;
            size_t e = k;
            for (; e < parts.size() && parts[e].first == parts[k].first; ++e) {
                s.start = std::min(s.start, parts[e].second.start);
                s.end = std::max(s.end, parts[e].second.end);
            }
            spans.push_back(s);
            k = e;
        }
    }
    // No pair met the rule, so the document drops out.
    if (spans.empty()) return false;

    if (hits) {
        // The hits that took part: those inside a qualifying span of either side.
        std::vector<Span>& keep = m_keep;
        keep.clear();
        for (size_t i = 0; i < sa.size(); ++i) if (qa[i]) keep.push_back(sa[i]);
        for (size_t j = 0; j < sb.size(); ++j) if (qb[j]) keep.push_back(sb[j]);
        std::sort(keep.begin(), keep.end(), byStart);
        MergeHits(Hits(a), Hits(b), &m_all);
        size_t k = 0;
        uint32_t reach = 0;
        bool open = false;
        // Qualifying spans are opened as hits reach their start, and reach is the furthest end
        // among the spans opened so far. A hit is kept when it lies at or before reach, so hits
        // between two separate spans are dropped.
        for (const Hit& h : m_all) {
            while (k < keep.size() && keep[k].start <= h.position) {
                reach = open ? std::max(reach, keep[k].end) : keep[k].end;
                open = true;
                ++k;
            }
            if (open && h.position <= reach) ListsOf(*out).hits.push_back(h);
        }
    }
    std::sort(spans.begin(), spans.end(), byStart);
    out->doc = a.doc;
    // The joined match takes the lower score of its two sides, as an AND does.
    out->score = std::min(a.score, b.score);
    ListsOf(*out).spans.assign(spans.begin(), spans.end());
    return true;
}

}  // namespace searchkit
