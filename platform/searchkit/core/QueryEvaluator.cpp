#include "QueryEvaluator.h"
#include <algorithm>
#include <cmath>
#include "TextLayout.h"
#include "WordPattern.h"

namespace searchkit {

namespace {
bool ByPosition(const Hit& a, const Hit& b) { return a.position < b.position; }

// Whether a document is in a sorted list; asked for ascending documents.
class DocFilter {
public:
    explicit DocFilter(const std::vector<uint32_t>* only) : m_only(only) {}
    bool operator()(uint32_t doc)
    {
        if (!m_only) return true;
        while (m_at < m_only->size() && (*m_only)[m_at] < doc) ++m_at;
        return m_at < m_only->size() && (*m_only)[m_at] == doc;
    }

private:
    const std::vector<uint32_t>* m_only;
    size_t m_at = 0;
};

// Calls f(doc) for every document of the list, or of the collection when there is no list.
template <class F>
bool ForEachDoc(const std::vector<uint32_t>* only, uint32_t count, F f)
{
    if (only) {
        for (uint32_t d : *only)
            if (!f(d)) return false;
        return true;
    }
    for (uint32_t d = 0; d < count; ++d)
        if (!f(d)) return false;
    return true;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}
}  // namespace

QueryEvaluator::QueryEvaluator(const IndexReader& index) : m_index(index)
{
    m_avgWords = index.DocCount() ? double(index.Words()) / index.DocCount() : 1.0;
    if (m_avgWords < 1) m_avgWords = 1;
}

bool QueryEvaluator::Evaluate(const QueryNode& query, std::vector<DocMatch>* found)
{
    Result r;
    if (!Eval(query, &r, nullptr)) return false;
    *found = std::move(r.docs);
    for (DocMatch& m : *found) std::vector<Span>().swap(m.spans);
    return true;
}

bool QueryEvaluator::Eval(const QueryNode& n, Result* r, const DocList* only)
{
    switch (n.kind) {
    case QueryNode::Words: return EvalWords(n, r, only);
    case QueryNode::Contains: return EvalContains(n, r, only);
    case QueryNode::Matches: return EvalMatches(n, r, only);
    case QueryNode::Filter:
        if (!Eval(*n.operands[0], r, only)) return false;
        r->positional = false;
        for (Match& m : r->docs) {
            m.score = 1.0;
            m.hits.clear();
            m.spans.clear();
        }
        return true;
    case QueryNode::Or: return EvalOr(n, r, only);
    case QueryNode::Chain: return EvalChain(n, r, only);
    }
    return false;
}

// Either side: the operands' results are merged as a binary counter merges, so that a long chain
// costs about its results times the logarithm of its length, and only that many partial results
// are held at once.
bool QueryEvaluator::EvalOr(const QueryNode& n, Result* r, const DocList* only)
{
    std::vector<std::pair<Result, int>> pending;  // merged results with their level
    for (const auto& operand : n.operands) {
        Result x;
        if (!Eval(*operand, &x, only)) return false;
        int level = 0;
        while (!pending.empty() && pending.back().second == level) {
            Result merged;
            Combine(pending.back().first, x, false, &merged);
            x = std::move(merged);
            pending.pop_back();
            ++level;
        }
        pending.emplace_back(std::move(x), level);
    }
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

// The AND-like operators from left to right: each step looks only at the documents that the
// steps before it kept. The first step starts from its cheaper side (a key match, say).
bool QueryEvaluator::EvalChain(const QueryNode& n, Result* r, const DocList* only)
{
    const bool rightFirst = n.operands[1]->kind == QueryNode::Matches && n.operands[0]->kind != QueryNode::Matches;
    Result acc;
    for (size_t i = 0; i < n.operands.size(); ++i) {
        if (i == 0 && rightFirst) continue;  // evaluated with operand 1
        Result a, b;
        DocList found;
        if (i == 0) {
            if (!Eval(*n.operands[0], &acc, only)) return false;
            continue;
        }
        if (i == 1 && rightFirst) {
            if (!Eval(*n.operands[1], &b, only)) return false;
            for (const Match& m : b.docs) found.push_back(m.doc);
            if (!Eval(*n.operands[0], &a, &found)) return false;
        } else {
            if (acc.docs.empty()) break;  // nothing is left for the later steps to keep
            a = std::move(acc);
            for (const Match& m : a.docs) found.push_back(m.doc);
            if (!Eval(*n.operands[i], &b, &found)) return false;
        }
        acc = Result();
        if (!Apply(n.steps[i - 1], a, b, &acc)) return false;
    }
    *r = std::move(acc);
    return true;
}

bool QueryEvaluator::Apply(const QueryNode::Step& step, Result& a, Result& b, Result* r)
{
    if (step.op == QueryNode::And || !a.positional || !b.positional) {
        Combine(a, b, true, r);
        return true;
    }
    r->positional = true;
    size_t i = 0, j = 0;
    while (i < a.docs.size() && j < b.docs.size()) {
        if (a.docs[i].doc < b.docs[j].doc) { ++i; continue; }
        if (b.docs[j].doc < a.docs[i].doc) { ++j; continue; }
        Match m;
        if (Proximity(step, a.docs[i], b.docs[j], &m)) r->docs.push_back(std::move(m));
        if (!m_error.empty()) return false;
        ++i, ++j;
    }
    return true;
}

bool QueryEvaluator::ExpandPattern(const std::string& text, std::vector<uint32_t>* terms)
{
    WordPattern p(text);
    uint32_t at = 0;
    if (!m_index.LowerBound(p.Prefix(), &at)) return false;
    for (; at < m_index.TermCount(); ++at) {
        TermInfo t;
        if (!m_index.Term(at, &t)) return false;
        if (t.word.substr(0, p.Prefix().size()) != p.Prefix()) break;
        if (p.Matches(t.word)) terms->push_back(at);
        if (p.IsExact()) break;
    }
    return true;
}

bool QueryEvaluator::EvalWord(const std::string& pattern, Result* r, const DocList* only, uint32_t* docs)
{
    r->positional = true;
    *docs = 0;
    std::vector<uint32_t> terms;
    if (!ExpandPattern(pattern, &terms)) return false;
    if (terms.size() == 1) {
        TermInfo t;
        if (!m_index.Term(terms[0], &t)) return false;
        *docs = t.docs;
        r->docs.reserve(only ? std::min<size_t>(only->size(), t.docs) : t.docs);
        const uint32_t id = terms[0];
        return m_index.ForEachPosting(
            t, DocFilter(only),
            [&](uint32_t doc, uint32_t count) {
                r->docs.push_back(Match{doc, 0, {}, {}});
                r->docs.back().hits.reserve(count);
            },
            [&](uint32_t, uint32_t pos, uint32_t variant) { r->docs.back().hits.push_back(Hit{pos, id, variant}); });
    }
    // Several words fit: gather every occurrence, then bucket them by document.
    std::vector<std::pair<uint32_t, Hit>> all;
    for (uint32_t id : terms) {
        TermInfo t;
        if (!m_index.Term(id, &t)) return false;
        *docs = std::min(m_index.DocCount(), *docs + t.docs);
        bool ok = m_index.ForEachPosting(
            t, DocFilter(only), [](uint32_t, uint32_t) {},
            [&](uint32_t doc, uint32_t pos, uint32_t variant) { all.push_back({doc, Hit{pos, id, variant}}); });
        if (!ok) return false;
    }
    if (all.empty()) return true;
    std::vector<uint32_t> first(m_index.DocCount() + 1, 0);
    for (const auto& o : all) first[o.first + 1]++;
    for (size_t d = 1; d < first.size(); ++d) first[d] += first[d - 1];
    std::vector<Hit> sorted(all.size());
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (const auto& o : all) sorted[fill[o.first]++] = o.second;
    for (uint32_t d = 0; d < m_index.DocCount(); ++d) {
        if (first[d] == first[d + 1]) continue;
        Match m{d, 0, {sorted.begin() + first[d], sorted.begin() + first[d + 1]}, {}};
        std::sort(m.hits.begin(), m.hits.end(), ByPosition);
        r->docs.push_back(std::move(m));
    }
    return true;
}

bool QueryEvaluator::EvalWords(const QueryNode& n, Result* r, const DocList* only)
{
    r->positional = true;
    if (n.words.empty()) return true;
    std::vector<Result> parts(n.words.size());
    uint32_t df = 0;  // documents that hold the rarest word: the rarity of the term
    DocList narrowed;
    for (size_t w = 0; w < n.words.size(); ++w) {
        uint32_t docs;
        if (!EvalWord(n.words[w], &parts[w], w == 0 ? only : &narrowed, &docs)) return false;
        df = w == 0 ? docs : std::min(df, docs);
        narrowed.clear();
        for (const Match& m : parts[w].docs) narrowed.push_back(m.doc);
    }

    if (parts.size() == 1) {
        r->docs = std::move(parts[0].docs);
    } else {
        // Words in a row: the first word at p, the second at p + 1, and so on.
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
            Match m{first.doc, 0, {}, {}};
            std::fill(ptr.begin(), ptr.end(), 0);
            for (const Hit& h : first.hits) {
                bool row = true;
                for (size_t w = 1; w < k && row; ++w) {
                    const auto& hits = parts[w].docs[at[w]].hits;
                    uint32_t want = h.position + uint32_t(w);
                    while (ptr[w] < hits.size() && hits[ptr[w]].position < want) ++ptr[w];
                    row = ptr[w] < hits.size() && hits[ptr[w]].position == want;
                }
                if (!row) continue;
                m.spans.push_back(Span{h.position, h.position + uint32_t(k - 1)});
                m.hits.push_back(h);
                for (size_t w = 1; w < k; ++w) m.hits.push_back(parts[w].docs[at[w]].hits[ptr[w]]);
            }
            if (m.spans.empty()) continue;
            std::sort(m.hits.begin(), m.hits.end(), ByPosition);
            m.hits.erase(std::unique(m.hits.begin(), m.hits.end(),
                                     [](const Hit& x, const Hit& y) { return x.position == y.position; }),
                         m.hits.end());
            r->docs.push_back(std::move(m));
        }
    }

    // Scores: occurrences saturate; <MANY> also weighs rarity and the density in the document.
    const double docs = std::max<uint32_t>(m_index.DocCount(), 1);
    const double idf = std::log(1.0 + docs / std::max<uint32_t>(df, 1)) / std::log(1.0 + docs);
    for (Match& m : r->docs) {
        double tf = double(m.spans.empty() ? m.hits.size() : m.spans.size());
        if (n.many) {
            uint32_t words = 1;
            if (!m_index.DocWords(m.doc, &words)) return false;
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
    if (SameName(field, "Exists")) {
        *value = "1";
        *found = true;
        return true;
    }
    return m_index.Field(doc, field, value, found);
}

bool QueryEvaluator::EvalContains(const QueryNode& n, Result* r, const DocList* only)
{
    r->positional = false;
    if (n.words.empty()) return true;
    std::vector<WordPattern> patterns;
    for (const std::string& w : n.words) patterns.emplace_back(w);
    if (SameName(n.field, "Exists")) {  // every document holds "1"
        if (patterns.size() != 1 || !patterns[0].Matches("1")) return true;
        r->docs.reserve(only ? only->size() : m_index.DocCount());
        return ForEachDoc(only, m_index.DocCount(), [&](uint32_t d) {
            r->docs.push_back(Match{d, 1.0, {}, {}});
            return true;
        });
    }
    std::vector<std::string> words;
    return ForEachDoc(only, m_index.DocCount(), [&](uint32_t d) {
        std::string_view v;
        bool found;
        if (!FieldValue(d, n.field, &v, &found)) return false;
        if (!found) return true;
        words.clear();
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
        if (hit) r->docs.push_back(Match{d, 1.0, {}, {}});
        return true;
    });
}

bool QueryEvaluator::EvalMatches(const QueryNode& n, Result* r, const DocList* only)
{
    r->positional = false;
    std::string folded;
    if (SameName(n.field, "VdkVgwKey") && LiteralOfPattern(n.value, &folded)) {
        for (char& c : folded) c = FoldChar(c);
        uint32_t doc;
        bool found;
        if (!m_index.FindKey(folded, &doc, &found)) return false;
        if (found && (!only || std::binary_search(only->begin(), only->end(), doc)))
            r->docs.push_back(Match{doc, 1.0, {}, {}});
        return true;
    }
    return ForEachDoc(only, m_index.DocCount(), [&](uint32_t d) {
        std::string_view v;
        bool found;
        if (!FieldValue(d, n.field, &v, &found)) return false;
        if (found && WildcardMatch(n.value, v)) r->docs.push_back(Match{d, 1.0, {}, {}});
        return true;
    });
}

std::vector<Span> QueryEvaluator::SpansOf(const Match& m)
{
    if (!m.spans.empty()) return m.spans;
    std::vector<Span> s;
    s.reserve(m.hits.size());
    for (const Hit& h : m.hits) s.push_back(Span{h.position, h.position});
    return s;
}

std::vector<Hit> QueryEvaluator::MergeHits(const std::vector<Hit>& a, const std::vector<Hit>& b)
{
    std::vector<Hit> out;
    out.reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].position < b[j].position)) out.push_back(a[i++]);
        else if (i == a.size() || b[j].position < a[i].position) out.push_back(b[j++]);
        else { out.push_back(a[i++]); ++j; }
    }
    return out;
}

void QueryEvaluator::Combine(Result& a, Result& b, bool both, Result* out)
{
    out->positional = a.positional || b.positional;
    auto merged = [](Match& x, Match& y, bool both) {
        Match m{x.doc, both ? std::min(x.score, y.score) : 1 - (1 - x.score) * (1 - y.score), {}, {}};
        if (!x.spans.empty() || !y.spans.empty()) {
            std::vector<Span> sx = SpansOf(x), sy = SpansOf(y);
            m.spans.resize(sx.size() + sy.size());
            std::merge(sx.begin(), sx.end(), sy.begin(), sy.end(), m.spans.begin(),
                       [](const Span& p, const Span& q) { return p.start < q.start; });
        }
        m.hits = MergeHits(x.hits, y.hits);
        return m;
    };
    size_t i = 0, j = 0;
    while (i < a.docs.size() || j < b.docs.size()) {
        if (j == b.docs.size() || (i < a.docs.size() && a.docs[i].doc < b.docs[j].doc)) {
            if (!both) out->docs.push_back(std::move(a.docs[i]));
            ++i;
        } else if (i == a.docs.size() || b.docs[j].doc < a.docs[i].doc) {
            if (!both) out->docs.push_back(std::move(b.docs[j]));
            ++j;
        } else {
            out->docs.push_back(merged(a.docs[i], b.docs[j], both));
            ++i, ++j;
        }
    }
}

bool QueryEvaluator::Proximity(const QueryNode::Step& n, Match& a, Match& b, Match* out)
{
    std::vector<Span> sa = SpansOf(a), sb = SpansOf(b);
    if (sa.empty() || sb.empty()) return false;
    auto byStart = [](const Span& p, const Span& q) { return p.start < q.start; };
    std::vector<char> qa(sa.size(), 0), qb(sb.size(), 0);
    std::vector<Span> spans;

    if (n.op == QueryNode::Phrase || n.op == QueryNode::Near) {
        uint32_t longest = 0;
        for (const Span& s : sb) longest = std::max(longest, s.end - s.start);
        const uint32_t d = n.op == QueryNode::Phrase ? 0 : n.distance;
        for (size_t i = 0; i < sa.size(); ++i) {
            uint64_t lo = sa[i].start > uint64_t(d) + longest ? sa[i].start - d - longest : 0;
            size_t j = std::lower_bound(sb.begin(), sb.end(), Span{uint32_t(lo), 0}, byStart) - sb.begin();
            int64_t best = -1;
            uint32_t bestGap = 0;
            for (; j < sb.size() && uint64_t(sb[j].start) <= uint64_t(sa[i].end) + d + 1; ++j) {
                bool ok;
                uint32_t gap;
                if (n.op == QueryNode::Phrase) {
                    ok = sb[j].start == sa[i].end + 1;
                    gap = 0;
                } else {
                    gap = sb[j].start > sa[i].end ? sb[j].start - sa[i].end
                          : sa[i].start > sb[j].end ? sa[i].start - sb[j].end : 0;
                    ok = gap <= d;
                }
                if (!ok) continue;
                qa[i] = qb[j] = 1;
                if (best < 0 || gap < bestGap) { best = int64_t(j); bestGap = gap; }
            }
            if (best >= 0)
                spans.push_back(Span{std::min(sa[i].start, sb[best].start), std::max(sa[i].end, sb[best].end)});
        }
    } else {
        std::vector<uint32_t>& starts = n.op == QueryNode::Sentence ? m_sentences : m_paragraphs;
        if (!m_index.Structure(a.doc, &m_sentences, &m_paragraphs)) {
            m_error = "damaged";
            return false;
        }
        auto unit = [&](uint32_t pos) {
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
    if (spans.empty()) return false;

    // The hits that took part: those inside a qualifying span of either side.
    std::vector<Span> keep;
    for (size_t i = 0; i < sa.size(); ++i) if (qa[i]) keep.push_back(sa[i]);
    for (size_t j = 0; j < sb.size(); ++j) if (qb[j]) keep.push_back(sb[j]);
    std::sort(keep.begin(), keep.end(), byStart);
    std::vector<Hit> all = MergeHits(a.hits, b.hits);
    size_t k = 0;
    uint32_t reach = 0;
    bool open = false;
    for (const Hit& h : all) {
        while (k < keep.size() && keep[k].start <= h.position) {
            reach = open ? std::max(reach, keep[k].end) : keep[k].end;
            open = true;
            ++k;
        }
        if (open && h.position <= reach) out->hits.push_back(h);
    }
    std::sort(spans.begin(), spans.end(), byStart);
    out->doc = a.doc;
    out->score = std::min(a.score, b.score);
    out->spans = std::move(spans);
    return true;
}

}  // namespace searchkit
