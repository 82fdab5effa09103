// One search of a session: the documents found in its collections, sorted, with their hits.
#pragma once
#include <string>
#include <vector>
#include "KitSession.h"
#include "QueryEvaluator.h"

struct _VdkSearch {
    struct Entry {
        uint32_t slot;
        uint32_t doc;
        double score;  // rounded to the four decimals it is shown with
        const std::vector<searchkit::Hit>* hits;
    };

    uint32_t tag = kTagSearch;
    VdkSession session = nullptr;
    std::vector<std::shared_ptr<searchkit::IndexReader>> indexes;  // by slot, as searched
    std::vector<std::vector<searchkit::DocMatch>> found;  // by slot
    std::vector<Entry> results;                          // in result order
    VdkSearchInfo info{};
    int32_t docsSearched = 0;

    // Runs the query over every open collection of the session and sorts the results.
    VdkError Run(const char* query, const char* sortSpec, int32_t maxDocs);

    // The text of one field for a result row ("Score" is computed; "" when the document has none).
    VdkError FieldText(const Entry& e, const std::string& field, std::string* text) const;
    // The word of a hit as the document spells it.
    VdkError HitWord(const Entry& e, const searchkit::Hit& h, std::string* word) const;

private:
    VdkError Sort(const char* sortSpec);
};

std::string FormatScore(double score);
