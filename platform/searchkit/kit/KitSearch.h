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
    };
    static const uint32_t kEveryDocument = 0xFFFFFFFF;

    uint32_t tag = kTagSearch;
    VdkSession session = nullptr;
    std::vector<std::shared_ptr<searchkit::IndexReader>> indexes;  // by slot, as searched
    std::vector<std::vector<searchkit::DocMatch>> found;  // by slot
    VdkSearchInfo info{};
    int32_t docsSearched = 0;

    // Runs the query over every open collection of the session and sorts the results.
    VdkError Run(const char* query, const char* sortSpec, int32_t maxDocs);

    size_t Count() const { return m_count; }
    // Result i in result order (i < Count()).
    Entry At(size_t i);
    // The text of one field for a result row ("Score" is computed; "" when the document has none).
    VdkError FieldText(const Entry& e, const std::string& field, std::string* text) const;
    // The hits of a result, or null with the error.
    const std::vector<searchkit::Hit>* Hits(const Entry& e, VdkError* error);
    // The word of a hit as the document spells it, in the index (a zero byte follows it).
    VdkError HitWord(const Entry& e, const searchkit::Hit& h, std::string_view* word) const;

private:
    VdkError Sort(const char* sortSpec);
    bool Before(const Entry& a, const Entry& b) const;
    void SortUpTo(size_t count);
    VdkError FindHits(const std::vector<uint32_t>& slots, const std::vector<uint32_t>* docs);

    std::unique_ptr<searchkit::QueryNode> m_query;
    // Every document of a collection, in order, with score 1 ("Exists <CONTAINS> 1" or no
    // query): its results are not listed one by one unless a sort by field needs them.
    bool m_everyDocument = false;
    std::vector<uint32_t> m_firstOfSlot;  // with m_everyDocument: the result number of each slot's first
    std::vector<Entry> m_results;         // otherwise: the results, sorted up to m_sorted
    size_t m_count = 0, m_sorted = 0;
    bool m_byScore = true, m_descending = true;
    std::vector<std::vector<std::vector<searchkit::Hit>>> m_hits;  // by slot, by match
    std::vector<std::vector<char>> m_hitsFound;                    // by slot, by match
    bool m_anyHitsFound = false;
};

std::string FormatScore(double score);
