// One search of a session: the documents found in its collections, sorted, with their hits.
//
// The results are put in order only as far as they are read: reading the first page of a long
// list sorts that page's worth, not the whole list. The hits are found when they are first asked
// for (a search that lists documents never reads positions): for the first document asked about
// alone, for every result at the next request.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "KitSession.h"
#include "QueryEvaluator.h"

struct _VdkSearch {
    struct Entry {
        uint32_t slot;
        uint32_t doc;
        double score;    // rounded to the four decimals it is shown with
        uint32_t match;  // its index in found[slot]; kEveryDocument when there is no match record
        // By score: the score (turned for a descending sort), slot and document in one number
        // that ascends in result order.
        uint64_t order;
    };
    static const uint32_t kEveryDocument = 0xFFFFFFFF;

    uint32_t tag = kTagSearch;
    VdkSession session = nullptr;
    std::vector<std::shared_ptr<searchkit::IndexReader>> indexes;  // by slot, as searched
    std::vector<std::vector<searchkit::ScoredDoc>> found;  // by slot
    VdkSearchInfo info{};
    int32_t docsSearched = 0;

    // Runs the query over every open collection of the session and sorts the results.
    VdkError Run(const char* query, const char* sortSpec, int32_t maxDocs);

    size_t Count() const { return m_count; }
    // Result i in result order (i < Count()).
    Entry At(size_t i);
    // The text of one field for a result row ("Score" is computed; "" when the document has none).
    VdkError FieldText(const Entry& e, const std::string& field, std::string* text) const;
    // The texts of the named fields for a result row, read in one pass over the document's
    // fields; they stay valid until the next call.
    VdkError RowTexts(const Entry& e, const char* const* names, size_t count, std::vector<std::string_view>* texts);
    // The hits of a result: *count of them from *hits.
    VdkError Hits(const Entry& e, const searchkit::Hit** hits, size_t* count);
    // The word of a hit as the document spells it, in the index (a zero byte follows it).
    VdkError HitWord(const Entry& e, const searchkit::Hit& h, std::string_view* word);

private:
    VdkError Sort(const char* sortSpec);
    bool Before(const Entry& a, const Entry& b) const;
    void SortUpTo(size_t count);
    template <class Less>
    void SortRange(size_t upTo, Less less);
    static void SortByOrder(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last);
    VdkError FindHits(const std::vector<uint32_t>& slots, const std::vector<uint32_t>* docs);

    std::unique_ptr<searchkit::QueryNode> m_query;
    // Every document of a collection, in order, with score 1 ("Exists <CONTAINS> 1" or no
    // query): its results are not listed one by one unless a sort by field needs them.
    bool m_everyDocument = false;
    std::vector<uint32_t> m_firstOfSlot;  // with m_everyDocument: the result number of each slot's first
    std::vector<Entry> m_results;         // otherwise: the results, sorted up to m_sorted
    size_t m_count = 0, m_sorted = 0;
    bool m_byScore = true, m_descending = true;
    // The results are sorted by their order numbers (by score with few enough slots).
    static const size_t kOrderSlots = size_t(1) << 18;
    bool m_byOrder = false;
    // By slot: the hits found so far, and for each match where its hits begin and end (begin
    // above end: not found yet).
    struct SlotHits {
        std::vector<searchkit::Hit> hits;
        std::vector<uint32_t> begin, end;
    };
    std::vector<SlotHits> m_hits;
    bool m_anyHitsFound = false;
    // For RowTexts: the names last asked for, their field numbers by slot (-1: none), the
    // document's fields by number and the score's text.
    std::vector<std::string> m_rowNames;
    std::vector<std::vector<int>> m_rowFields;
    std::vector<std::string_view> m_fieldValues;
    std::string m_scoreText;
    // The spellings looked up so far, by slot, term and variant: open addressing, at most half
    // full, so that a hit's word is found again with a probe or two however many words there are.
    struct Spelling {
        uint32_t slot = 0, term = 0, variant = 0;
        bool used = false;
        std::string_view word;
        bool Is(uint32_t s, const searchkit::Hit& h) const { return slot == s && term == h.term && variant == h.variant; }
    };
    Spelling& SpellingPlace(uint32_t slot, const searchkit::Hit& h);
    std::vector<Spelling> m_spellings;
    size_t m_spellingCount = 0;
};

std::string FormatScore(double score);
