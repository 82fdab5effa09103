/*
 * Runs a parsed query over each collection slot of a session, gathers the scored matches into one
 * result list, and hands results out in result order on demand. Run evaluates slot by slot and
 * rounds scores. Sort then either settles on score order, which SortUpTo extends lazily as At
 * reads further, or sorts every result by one field's lowercased text at once. For the
 * every-document query no entries are built unless a field sort needs them, and At computes slot
 * and document from m_firstOfSlot. Hits and HitWord are also filled lazily: hits for one document
 * first, then for all results, with spellings cached in an open-addressing table.
 */
#include "KitSearch.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include "IndexWriter.h"
#include "QueryParser.h"
#include "WordPattern.h"

using namespace searchkit;

namespace {
// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 out of the negative
// range that tolower does not accept.
std::string Lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = char(tolower((unsigned char)c));
    return r;
}
}  // namespace

std::string FormatScore(double score)
{
    // A score is kept rounded to four decimals in [0, 1]: "%.4f" shows exactly those digits.
    if (score >= 0 && score <= 1) {
        // Example: 0.12345 gives lround(1234.5) = 1235, so text[0] is '0' and the four digits
        // written from the right are 5, 3, 2, 1, giving "0.1235"; a score of 1 gives 10000 and
        // "1.0000".
        const long tenThousandths = std::lround(score * 10000);
        char text[] = "0.0000";
        text[0] = char('0' + tenThousandths / 10000);
        for (int i = 5, v = int(tenThousandths % 10000); i >= 2; --i, v /= 10) text[i] = char('0' + v % 10);
        return text;
    }
    // Negative scores, scores above 1 and NaN fail the range test and are formatted by snprintf
    // instead.
    char text[32];
    snprintf(text, sizeof text, "%.4f", score);
    return text;
}

namespace {
// "Exists <CONTAINS> 1": every document, with score 1.
bool IsEveryDocument(const QueryNode& n)
{
    // The field name is compared without case, and the query's single word must match "1" through
    // WordPattern.
    return n.kind == QueryNode::Contains && Lower(n.field) == "exists" && n.words.size() == 1 &&
           WordPattern(n.words[0]).Matches("1");
}
}  // namespace

VdkError _VdkSearch::Run(const char* query, const char* sortSpec, int32_t maxDocs)
{
    // A null or empty query becomes the every-document query, so a listing without words takes the
    // same path.
    std::string text = query && *query ? query : "Exists <CONTAINS> 1";
    m_query = QueryParser::Parse(text, nullptr);
    if (!m_query) return VdkErrBadQuery;
    m_everyDocument = IsEveryDocument(*m_query);

    // These three are sized to the session's slots, so any Entry's slot indexes all of them; a
    // closed slot keeps a null index and an empty found list.
    indexes.assign(session->slots.size(), nullptr);
    found.resize(session->slots.size());
    m_firstOfSlot.assign(session->slots.size(), 0);
    size_t total = 0;
    for (uint32_t slot = 0; slot < session->slots.size(); ++slot) {
        // The running total before this slot: slots holding 3 documents, a closed one, then 5
        // documents give 0, 3, 3.
        m_firstOfSlot[slot] = uint32_t(total);
        VdkCollection c = session->slots[slot];
        if (!c) continue;
        indexes[slot] = c->index;
        // docsSearched counts every document of every open collection, whether or not it matched.
        docsSearched += int32_t(c->index->DocCount());
        // The every-document query needs no evaluation, since each document of the collection is a
        // result.
        if (m_everyDocument) {
            total += c->index->DocCount();
            continue;
        }
        QueryEvaluator evaluator(*c->index);
        // A failed evaluation in any slot ends the run with VdkErrDamaged.
        if (!evaluator.Evaluate(*m_query, &found[slot])) return VdkErrDamaged;
        total += found[slot].size();
    }
    m_count = total;
    if (!m_everyDocument) {
        m_results.reserve(total);
        for (uint32_t slot = 0; slot < found.size(); ++slot)
            for (size_t k = 0; k < found[slot].size(); ++k) {
                const ScoredDoc& m = found[slot][k];
                // Scores are clamped to [0, 1] and rounded half up to four decimals, so scores
                // that display alike also compare equal: 0.87654 becomes 0.8765 and 1.3 becomes 1.
                double score = std::floor(std::min(1.0, std::max(0.0, m.score)) * 10000 + 0.5) / 10000;
                m_results.push_back(Entry{slot, m.doc, score, uint32_t(k), 0});
            }
    }
    // A field sort builds and fully sorts m_results here; a score sort only records its direction.
    VdkError e = Sort(sortSpec);
    if (e != VdkSuccess) return e;
    // An order number holds the score in bits 50 and up, the slot in bits 32 to 49 and the
    // document in bits 0 to 31, so with at most 2^18 slots a single integer comparison orders
    // results just as Before does.
    m_byOrder = m_byScore && found.size() <= kOrderSlots;
    if (m_byOrder)
        for (Entry& r : m_results) {
            const uint64_t score = uint64_t(std::lround(r.score * 10000));
            // A descending sort stores 10000 minus the score, so higher scores get smaller
            // numbers: score 0.9 in slot 1, document 7 gives (1000 << 50) | (1 << 32) | 7.
            r.order = (m_descending ? 10000 - score : score) << 50 | uint64_t(r.slot) << 32 | r.doc;
        }
    // When results are listed, the best maxDocs are sorted into place before the rest are dropped,
    // so the cut keeps the top of the order; in the every-document case only the count shrinks.
    if (maxDocs > 0 && m_count > size_t(maxDocs)) {
        m_count = size_t(maxDocs);
        if (!m_results.empty()) {
            SortUpTo(m_count);
            m_results.resize(m_count);
        }
    }

    info.argSize = sizeof info;
    info.version = VDK_VERSION;
    info.docsSearched = docsSearched;
    // docsFound reports the count after the maxDocs cut.
    info.docsFound = int32_t(m_count);
    return VdkSuccess;
}

// Orders by score in the chosen direction, then by slot and document ascending in either
// direction, so ties never depend on the sort algorithm.
bool _VdkSearch::Before(const Entry& a, const Entry& b) const
{
    if (a.score != b.score) return m_descending ? a.score > b.score : a.score < b.score;
    return a.slot != b.slot ? a.slot < b.slot : a.doc < b.doc;
}

// Puts at least the first count results in their place; the rest stay behind them, unordered.
void _VdkSearch::SortUpTo(size_t count)
{
    // Nothing is done once the sorted prefix already covers count or every result.
    if (m_sorted >= count || m_sorted >= m_results.size()) return;
    // The sorted prefix grows to at least count, at least twice its current length and at least
    // 128: with 200 sorted and count 201, upTo becomes 400.
    size_t upTo = std::min(m_results.size(), std::max({count, 2 * m_sorted, size_t(128)}));
    // Asked for the result just after two pages in order: the caller walks every result.
    if (m_sorted >= 256 && count == m_sorted + 1) upTo = m_results.size();
    // If the new stretch is at least an eighth of what is still unsorted, the whole rest is
    // sorted: with 1000 left, any upTo 125 or more past m_sorted sorts everything.
    if ((upTo - m_sorted) * 8 >= m_results.size() - m_sorted) upTo = m_results.size();
    // A full sort by order numbers uses the byte-wise sort; a partial one compares order numbers;
    // without order numbers Before decides.
    if (m_byOrder && upTo == m_results.size()) SortByOrder(m_results.begin() + m_sorted, m_results.end());
    else if (m_byOrder) SortRange(upTo, [](const Entry& a, const Entry& b) { return a.order < b.order; });
    else SortRange(upTo, [this](const Entry& a, const Entry& b) { return Before(a, b); });
    // m_sorted only grows: entries before it are final, and those after it are in no particular
    // order.
    m_sorted = upTo;
}

// By the order numbers, a byte at a time from the lowest (each pass keeps the order of the one
// before); a byte that is the same in every entry takes no pass.
void _VdkSearch::SortByOrder(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last)
{
    const size_t n = size_t(last - first);
    // Fewer than 256 entries are sorted by comparison; the passes below need a 2048-entry count
    // table and a scratch copy of the range.
    if (n < 256) {
        std::sort(first, last, [](const Entry& a, const Entry& b) { return a.order < b.order; });
        return;
    }
    std::vector<size_t> counts(8 * 256, 0);
    // All eight byte histograms come from one read of the range: counts[b * 256 + v] is how many
    // entries have value v in byte b.
    for (auto it = first; it != last; ++it)
        for (int b = 0; b < 8; ++b) ++counts[size_t(b) * 256 + ((it->order >> (8 * b)) & 0xFF)];
    std::vector<Entry> other(n);
    Entry* from = &*first;
    Entry* to = other.data();
    for (int b = 0; b < 8; ++b) {
        size_t* count = &counts[size_t(b) * 256];
        // If the first entry's byte value accounts for all n entries, every entry shares that byte
        // and the pass would move nothing.
        if (count[(from->order >> (8 * b)) & 0xFF] == n) continue;
        size_t at = 0;
        // Counts become starting offsets: counts 2, 0, 3 turn into 0, 2, 2.
        for (int d = 0; d < 256; ++d) {
            const size_t c = count[d];
            count[d] = at;
            at += c;
        }
        // Entries are scattered in input order, so equal bytes keep the order of earlier passes;
        // that stability lets lower bytes decide only among entries whose higher bytes are equal.
        for (size_t i = 0; i < n; ++i) to[count[(from[i].order >> (8 * b)) & 0xFF]++] = from[i];
        // The next pass reads what this one wrote.
        std::swap(from, to);
    }
    // After an odd number of passes the sorted entries lie in the scratch buffer and are copied
    // back.
    if (from != &*first) std::copy(from, from + n, first);
}

template <class Less>
void _VdkSearch::SortRange(size_t upTo, Less less)
{
    if (upTo == m_results.size()) {
        // Much of what is left is wanted (a walk through every result): sort it all.
        std::sort(m_results.begin() + m_sorted, m_results.end(), less);
    } else {
        // A heap of the best ones: most results are passed over with one comparison.
        std::partial_sort(m_results.begin() + m_sorted, m_results.begin() + upTo, m_results.end(), less);
    }
}

_VdkSearch::Entry _VdkSearch::At(size_t i)
{
    if (m_everyDocument && m_results.empty()) {
        // In the order of the collections and their documents, as every score is the same.
        const uint32_t slot =
            uint32_t(std::upper_bound(m_firstOfSlot.begin(), m_firstOfSlot.end(), uint32_t(i)) - m_firstOfSlot.begin() - 1);
        // upper_bound finds the last slot whose first result number is at most i, skipping closed
        // slots that share a start: with firsts 0, 3, 3, i = 4 gives slot 2, document 1.
        return Entry{slot, uint32_t(i - m_firstOfSlot[slot]), 1.0, kEveryDocument, 0};
    }
    // After a field sort m_sorted is already at the end, so this returns at once.
    SortUpTo(i + 1);
    return m_results[i];
}

// "Score desc" when empty; otherwise a field name and "asc" or "desc". Ties keep collection order.
VdkError _VdkSearch::Sort(const char* sortSpec)
{
    // Words are split on spaces and tabs and lowercased, and a single word means ascending:
    // "Title" sorts by title ascending, "title DESC" sorts descending, and three words are
    // rejected.
    std::string field = "score", order = "desc";
    if (sortSpec && *sortSpec) {
        std::vector<std::string> words;
        std::string w;
        for (const char* p = sortSpec;; ++p) {
            if (*p == ' ' || *p == '\t' || *p == 0) {
                if (!w.empty()) words.push_back(Lower(w));
                w.clear();
                if (!*p) break;
            } else {
                w.push_back(*p);
            }
        }
        if (words.empty() || words.size() > 2) return VdkErrBadSort;
        field = words[0];
        order = words.size() == 2 ? words[1] : "asc";
        if (order != "asc" && order != "desc") return VdkErrBadSort;
        bool known = field == "score";
        // The last entry of kDocumentFields is never accepted as a sort field.
        for (int k = 0; k + 1 < kDocumentFieldCount; ++k) known = known || field == Lower(kDocumentFields[k]);
        if (!known) return VdkErrBadSort;
    }
    m_descending = order == "desc";
    m_byScore = field == "score";
    if (m_byScore) return VdkSuccess;  // sorted as far as the results are read

    // A field sort needs every entry in hand, so the every-document case now lists each document
    // of each open slot in slot and document order.
    if (m_everyDocument) {
        m_results.reserve(m_count);
        for (uint32_t slot = 0; slot < indexes.size(); ++slot)
            if (indexes[slot])
                for (uint32_t d = 0; d < indexes[slot]->DocCount(); ++d)
                    m_results.push_back(Entry{slot, d, 1.0, kEveryDocument, 0});
    }
    auto byPlace = [](const Entry& a, const Entry& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.doc < b.doc;
    };
    // Each result's field text is read once and lowercased into a key paired with its index, so
    // the sort compares strings without reading fields again.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(m_results.size());
    for (size_t i = 0; i < m_results.size(); ++i) {
        std::string v;
        VdkError e = FieldText(m_results[i], field, &v);
        // An error here returns before m_results is reordered.
        if (e != VdkSuccess) return e;
        keys.emplace_back(Lower(v), i);
    }
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return m_descending ? a.first > b.first : a.first < b.first;
        return byPlace(m_results[a.second], m_results[b.second]);
    });
    std::vector<Entry> sorted;
    sorted.reserve(m_results.size());
    for (const auto& k : keys) sorted.push_back(m_results[k.second]);
    m_results = std::move(sorted);
    // The whole list is in order, so SortUpTo never sorts again and At reads entries directly.
    m_sorted = m_results.size();
    return VdkSuccess;
}

VdkError _VdkSearch::FieldText(const Entry& e, const std::string& field, std::string* text) const
{
    // The field name is compared without case; Score is formatted from the rounded score.
    if (Lower(field) == "score") {
        *text = FormatScore(e.score);
        return VdkSuccess;
    }
    text->clear();
    if (Lower(field) == "pagemap") return VdkSuccess;  // binary: read it with VdkDocRead
    std::string_view v;
    bool found;
    // A field the document lacks gives an empty text, not an error.
    if (!indexes[e.slot]->Field(e.doc, field, &v, &found)) return VdkErrDamaged;
    if (found) text->assign(v);
    return VdkSuccess;
}

VdkError _VdkSearch::RowTexts(const Entry& e, const char* const* names, size_t count,
                              std::vector<std::string_view>* texts)
{
    const int kScore = -2, kNone = -1;
    bool same = m_rowNames.size() == count;
    // Names are compared by text with those of the last call; any change clears every slot's field
    // numbers, so they are resolved again.
    for (size_t f = 0; same && f < count; ++f) same = m_rowNames[f] == names[f];
    if (!same) {
        m_rowNames.assign(names, names + count);
        m_rowFields.assign(indexes.size(), {});
    }
    std::vector<int>& numbers = m_rowFields[e.slot];
    // A slot's numbers are computed on its first row: Score maps to kScore, PageMap to kNone, and
    // any other name to the index's field number.
    if (numbers.empty() && count > 0) {
        const IndexReader& index = *indexes[e.slot];
        for (size_t f = 0; f < count; ++f) {
            const std::string name = Lower(names[f]);
            numbers.push_back(name == "score" ? kScore : name == "pagemap" ? kNone : index.FieldNumber(names[f]));
        }
    }
    if (!indexes[e.slot]->FieldValues(e.doc, &m_fieldValues)) return VdkErrDamaged;
    texts->clear();
    // The score's view points into m_scoreText, which the next call rewrites.
    m_scoreText = FormatScore(e.score);
    // kNone and numbers outside the document's field list both give an empty view.
    for (int number : numbers) {
        if (number == kScore) texts->push_back(m_scoreText);
        else if (number < 0 || size_t(number) >= m_fieldValues.size()) texts->push_back(std::string_view());
        else texts->push_back(m_fieldValues[size_t(number)]);
    }
    return VdkSuccess;
}

VdkError _VdkSearch::Hits(const Entry& e, const Hit** hits, size_t* count)
{
    *hits = nullptr;
    *count = 0;
    if (e.match == kEveryDocument) return VdkSuccess;  // a listing without words has no hits
    // Tables for every slot are made on the first request; begin 1 above end 0 marks each match as
    // not looked up yet.
    if (m_hits.empty()) {
        m_hits.resize(found.size());
        for (size_t slot = 0; slot < found.size(); ++slot) {
            m_hits[slot].begin.assign(found[slot].size(), 1);
            m_hits[slot].end.assign(found[slot].size(), 0);
        }
    }
    SlotHits& slotHits = m_hits[e.slot];
    if (slotHits.begin[e.match] > slotHits.end[e.match]) {
        // The first document asked about alone; at the next request, every result.
        std::vector<uint32_t> slots, one = {e.doc};
        // After the first lookup, any later miss asks for all non-empty slots, and FindHits skips
        // slots that are already complete.
        if (m_anyHitsFound) {
            for (uint32_t slot = 0; slot < found.size(); ++slot)
                if (!found[slot].empty()) slots.push_back(slot);
        } else {
            slots.push_back(e.slot);
        }
        VdkError error = FindHits(slots, m_anyHitsFound ? nullptr : &one);
        // Set even when FindHits fails, so the next miss goes straight to the full lookup.
        m_anyHitsFound = true;
        if (error != VdkSuccess) return error;
    }
    *count = slotHits.end[e.match] - slotHits.begin[e.match];
    *hits = *count ? slotHits.hits.data() + slotHits.begin[e.match] : nullptr;
    return VdkSuccess;
}

// The hits of the slots' results that have none yet (of the listed documents only, with docs).
VdkError _VdkSearch::FindHits(const std::vector<uint32_t>& slots, const std::vector<uint32_t>* docs)
{
    for (uint32_t slot : slots) {
        const std::vector<ScoredDoc>& matches = found[slot];
        SlotHits& slotHits = m_hits[slot];
        std::vector<ScoredDoc> wanted;  // with docs: the listed documents' matches, and their places
        std::vector<size_t> wantedAt;
        if (docs) {
            for (uint32_t d : *docs) {
                // Binary search by document on found[slot]; a listed document that is not among
                // the slot's matches is skipped.
                auto m = std::lower_bound(matches.begin(), matches.end(), d,
                                          [](const ScoredDoc& a, uint32_t doc) { return a.doc < doc; });
                if (m == matches.end() || m->doc != d) continue;
                wanted.push_back(*m);
                wantedAt.push_back(size_t(m - matches.begin()));
            }
        } else {
            bool missing = false;
            // Without docs, a slot is evaluated again only if some match still has begin above
            // end.
            for (size_t k = 0; k < matches.size() && !missing; ++k) missing = slotHits.begin[k] > slotHits.end[k];
            if (!missing) continue;
        }
        QueryEvaluator evaluator(*indexes[slot]);
        DocHits got;
        if (!evaluator.FindHits(*m_query, docs ? wanted : matches, &got)) return VdkErrDamaged;
        if (!docs) {
            // Every result of the slot at once: their hits replace those found so far, taken
            // over as the evaluation lays them out.
            slotHits.hits = std::move(got.hits);
            // got.docs is walked alongside matches, both ascending by document, and got.first[g]
            // to got.first[g + 1] bounds document g's hits; a match missing from got.docs gets 0,
            // 0, meaning looked up with no hits.
            size_t g = 0;
            for (size_t k = 0; k < matches.size(); ++k) {
                while (g < got.docs.size() && got.docs[g] < matches[k].doc) ++g;
                const bool any = g < got.docs.size() && got.docs[g] == matches[k].doc;
                slotHits.begin[k] = any ? got.first[g] : 0;
                slotHits.end[k] = any ? got.first[g + 1] : 0;
            }
            continue;
        }
        // Those the evaluation did not find have no hits.
        size_t g = 0;
        for (size_t k : wantedAt) {
            const uint32_t d = matches[k].doc;
            while (g < got.docs.size() && got.docs[g] < d) ++g;
            // Each wanted match gets an empty range at the end of hits before its hits are
            // appended, so ranges recorded earlier stay valid.
            slotHits.begin[k] = slotHits.end[k] = uint32_t(slotHits.hits.size());
            if (g < got.docs.size() && got.docs[g] == d) {
                slotHits.hits.insert(slotHits.hits.end(), got.hits.begin() + got.first[g],
                                     got.hits.begin() + got.first[g + 1]);
                slotHits.end[k] = uint32_t(slotHits.hits.size());
            }
        }
    }
    return VdkSuccess;
}

_VdkSearch::Spelling& _VdkSearch::SpellingPlace(uint32_t slot, const Hit& h)
{
    // The key mixes slot, term and variant, and the top bits of a second multiplication pick the
    // first bucket; linear probing then finds the entry or the first free bucket, which needs the
    // table size to be a power of two for the mask.
    const uint64_t key = (uint64_t(slot) << 32 | h.term) * 0x9E3779B97F4A7C15ull + h.variant;
    const size_t mask = m_spellings.size() - 1;
    size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (m_spellings[i].used && !m_spellings[i].Is(slot, h)) i = (i + 1) & mask;
    return m_spellings[i];
}

VdkError _VdkSearch::HitWord(const Entry& e, const Hit& h, std::string_view* word)
{
    // The same spellings come back hit after hit: each is looked up in the index once.
    if (m_spellings.empty()) m_spellings.resize(256);
    Spelling* place = &SpellingPlace(e.slot, h);
    if (place->used) {
        *word = place->word;
        return VdkSuccess;
    }
    TermInfo t;
    const IndexReader& index = *indexes[e.slot];
    if (!index.Term(h.term, &t) || !index.Spelling(t, h.variant, word)) return VdkErrDamaged;
    // The table doubles before an insert would make it more than half full: at 256 buckets the
    // 129th spelling grows it to 512. Old entries are placed again, so place must be looked up
    // anew.
    if ((m_spellingCount + 1) * 2 > m_spellings.size()) {
        std::vector<Spelling> old(m_spellings.size() * 2);
        old.swap(m_spellings);
        for (const Spelling& s : old)
            if (s.used) SpellingPlace(s.slot, Hit{0, s.term, s.variant}) = s;
        place = &SpellingPlace(e.slot, h);
    }
    *place = Spelling{e.slot, h.term, h.variant, true, *word};
    ++m_spellingCount;
    return VdkSuccess;
}
