#include "KitSearch.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include "IndexWriter.h"
#include "QueryParser.h"

using namespace searchkit;

namespace {
std::string Lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = char(tolower((unsigned char)c));
    return r;
}
}  // namespace

std::string FormatScore(double score)
{
    char text[32];
    snprintf(text, sizeof text, "%.4f", score);
    return text;
}

VdkError _VdkSearch::Run(const char* query, const char* sortSpec, int32_t maxDocs)
{
    std::string text = query && *query ? query : "Exists <CONTAINS> 1";
    std::unique_ptr<QueryNode> tree = QueryParser::Parse(text, nullptr);
    if (!tree) return VdkErrBadQuery;

    indexes.assign(session->slots.size(), nullptr);
    found.resize(session->slots.size());
    for (VdkCollection c : session->slots) {
        if (!c) continue;
        indexes[c->slot] = c->index;
        docsSearched += int32_t(c->index->DocCount());
        QueryEvaluator evaluator(*c->index);
        if (!evaluator.Evaluate(*tree, &found[c->slot])) return VdkErrDamaged;
    }
    size_t total = 0;
    for (const auto& f : found) total += f.size();
    results.reserve(total);
    for (uint32_t slot = 0; slot < found.size(); ++slot)
        for (const DocMatch& m : found[slot]) {
            double score = std::floor(std::min(1.0, std::max(0.0, m.score)) * 10000 + 0.5) / 10000;
            results.push_back(Entry{slot, m.doc, score, &m.hits});
        }
    VdkError e = Sort(sortSpec);
    if (e != VdkSuccess) return e;
    if (maxDocs > 0 && results.size() > size_t(maxDocs)) results.resize(size_t(maxDocs));

    info.argSize = sizeof info;
    info.version = VDK_VERSION;
    info.docsSearched = docsSearched;
    info.docsFound = int32_t(results.size());
    return VdkSuccess;
}

// "Score desc" when empty; otherwise a field name and "asc" or "desc". Ties keep collection order.
VdkError _VdkSearch::Sort(const char* sortSpec)
{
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
        for (int k = 0; k + 1 < kDocumentFieldCount; ++k) known = known || field == Lower(kDocumentFields[k]);
        if (!known) return VdkErrBadSort;
    }
    const bool desc = order == "desc";
    auto byPlace = [](const Entry& a, const Entry& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.doc < b.doc;
    };
    if (field == "score") {
        std::sort(results.begin(), results.end(), [&](const Entry& a, const Entry& b) {
            if (a.score != b.score) return desc ? a.score > b.score : a.score < b.score;
            return byPlace(a, b);
        });
        return VdkSuccess;
    }
    std::vector<std::pair<std::string, size_t>> keys;
    for (size_t i = 0; i < results.size(); ++i) {
        std::string v;
        VdkError e = FieldText(results[i], field, &v);
        if (e != VdkSuccess) return e;
        keys.emplace_back(Lower(v), i);
    }
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return desc ? a.first > b.first : a.first < b.first;
        return byPlace(results[a.second], results[b.second]);
    });
    std::vector<Entry> sorted;
    sorted.reserve(results.size());
    for (const auto& k : keys) sorted.push_back(results[k.second]);
    results = std::move(sorted);
    return VdkSuccess;
}

VdkError _VdkSearch::FieldText(const Entry& e, const std::string& field, std::string* text) const
{
    if (Lower(field) == "score") {
        *text = FormatScore(e.score);
        return VdkSuccess;
    }
    text->clear();
    if (Lower(field) == "pagemap") return VdkSuccess;  // binary: read it with VdkDocRead
    std::string_view v;
    bool found;
    if (!indexes[e.slot]->Field(e.doc, field, &v, &found)) return VdkErrDamaged;
    if (found) text->assign(v);
    return VdkSuccess;
}

VdkError _VdkSearch::HitWord(const Entry& e, const Hit& h, std::string* word) const
{
    TermInfo t;
    std::string_view w;
    const IndexReader& index = *indexes[e.slot];
    if (!index.Term(h.term, &t) || !index.Spelling(t, h.variant, &w)) return VdkErrDamaged;
    word->assign(w);
    return VdkSuccess;
}
