/*
 * Times kit operations through a Request, which opens a session, the collection and a search in
 * its constructor and releases them in its destructor. Each timing method builds one Request for
 * its query and returns false unless the Request reached ok. It then reads from the search: the
 * count found, the first batch of rows, the occurrences in each result, or those occurrences
 * mapped onto pages through each document's PageMap. A Request holds the KitLibrary by reference
 * and must not outlive it.
 */
#include "KitTimings.h"
#include "WordList.h"
#include <vector>


// One request's session, collection and search, released in reverse order.
class KitTimings::Request {
public:
    Request(const KitLibrary& kit, const std::string& path, const std::string& query, const char* sort)
        : m_kit(kit)
    {
        VdkSessionNewArg s = KitRecord<VdkSessionNewArg>();
        s.home = "";
        // Each step returns early on failure and leaves ok false; the destructor still releases
        // whatever was opened before.
        if (kit.OpenSession(&session, &s) != VdkSuccess) return;
        VdkCollectionOpenArg c = KitRecord<VdkCollectionOpenArg>();
        c.path = path.c_str();
        c.openMode = 1;
        if (kit.OpenCollection(session, &m_collection, &c) != VdkSuccess) return;
        VdkCollectionGetInfoArg i = KitRecord<VdkCollectionGetInfoArg>();
        VdkCollectionInfo* info = nullptr;
        // A collection whose info does not report ready ends the request here, with ok false.
        if (kit.CollectionInfo(m_collection, &i, &info) != VdkSuccess || info->ready != 1) return;
        kit.FreeCollectionInfo(info);
        VdkQParserNewArg p = KitRecord<VdkQParserNewArg>();
        p.languageId = -1;
        p.wordOperator = p.phraseOperator = 11;
        p.nearLimit = 10;
        VdkQParser parser = nullptr;
        if (kit.NewQueryParser(session, &parser, &p) != VdkSuccess) return;
        VdkSearchNewArg n = KitRecord<VdkSearchNewArg>();
        n.query = query.c_str();
        n.parser = parser;
        n.maxDocs = -1;
        n.sortSpec = sort;
        if (kit.NewSearch(session, &search, &n) != VdkSuccess) return;
        VdkSearchGetInfoArg si = KitRecord<VdkSearchGetInfoArg>();
        VdkSearchInfo* sinfo = nullptr;
        if (kit.SearchInfo(search, &si, &sinfo) != VdkSuccess) return;
        found = sinfo->docsFound;
        ok = true;
    }
    ~Request()
    {
        // Releases in the reverse order of creation: the search, then the collection, then the
        // session.
        if (search) m_kit.FreeSearch(search);
        if (m_collection) m_kit.CloseCollection(m_collection);
        if (session) m_kit.CloseSession(session);
    }

    // The page map of result j as cumulative word counts.
    bool Pages(int j, std::vector<uint32_t>* cumulative)
    {
        VdkDocId id;
        if (m_kit.NthtoDocId(search, j, &id, 0) != VdkSuccess) return false;
        VdkDocReadArg a = KitRecord<VdkDocReadArg>();
        a.docId = id;
        a.fieldName = "PageMap";
        a.readMode = 2;
        VdkDocReadResult* r = nullptr;
        if (m_kit.DocRead(session, &a, &r) != VdkSuccess) return false;
        const uint8_t* v = static_cast<const uint8_t*>(r->value);
        // PageMap holds one little-endian 16-bit word count per page; cumulative[i] is the number
        // of words through page i, so counts 300 and 250 give 0, 300, 550, and an odd final byte
        // is ignored.
        cumulative->assign(1, 0);
        for (int i = 0; i + 1 < r->valueLength; i += 2)
            cumulative->push_back(cumulative->back() + uint32_t(v[i] | (v[i + 1] << 8)));
        m_kit.FreeDocRead(r);
        return true;
    }

    // Returns null on failure; the caller frees a non-null result with FreeDocOccurrences.
    VdkDocOccResult* Occurrences(int j)
    {
        VdkDocOccArg a = KitRecord<VdkDocOccArg>();
        a.occFlags = VdkOccOffsets | VdkOccWords;
        a.search = search;
        a.resultIndex = j;
        VdkDocOccResult* r = nullptr;
        return m_kit.DocOccurrences(session, &a, &r) == VdkSuccess ? r : nullptr;
    }

    VdkSession session = nullptr;
    VdkSearch search = nullptr;
    int found = 0;
    bool ok = false;

private:
    const KitLibrary& m_kit;
    VdkCollection m_collection = nullptr;
};

bool KitTimings::Count(int* found)
{
    // Only the number of documents found is read; the search is never sorted.
    Request r(m_kit, m_path, "Exists <CONTAINS> 1", nullptr);
    *found = r.found;
    return r.ok;
}

bool KitTimings::FirstPage(const std::string& query, int* found, std::string* topKey)
{
    Request r(m_kit, m_path, query, "Score desc");
    if (!r.ok) return false;
    *found = r.found;
    const char* fields[] = {"VdkVgwKey",   "DocumentNumber", "DocumentRevision", "DocumentTitle",
                            "Score",       "DocumentType",   "DocumentFunction", "ProductName",
                            "NumPages",    "EncryptOnCD",    "SubmitterEMail",   "LanguageCode"};
    VdkBatchReadArg a = KitRecord<VdkBatchReadArg>();
    a.search = r.search;
    a.firstRow = 0;
    // Reads at most the first 100 rows in score order, with the twelve fields listed.
    a.rowCount = 100;
    a.numFields = 12;
    a.fieldNames = fields;
    VdkBatch b = nullptr;
    if (m_kit.BatchRead(r.session, &a, &b) != VdkSuccess) return false;
    // topKey takes the batch's first value, and VdkVgwKey is the first field requested.
    if (topKey && b->numRows > 0) *topKey = b->values[0];
    m_kit.FreeBatch(b);
    return true;
}

bool KitTimings::WordPrefix(const std::string& prefix, int* words, int* hits)
{
    Request r(m_kit, m_path, prefix + "*", nullptr);
    if (!r.ok) return false;
    WordList counts;  // as the wrapper counts them
    *hits = 0;
    for (int j = 0; j < r.found; ++j) {
        VdkDocOccResult* occ = r.Occurrences(j);
        if (!occ) return false;
        // Words are counted once across all results through WordList, while hits are summed per
        // result.
        counts.AddHits(occ->hits);
        *hits += occ->numHits;
        m_kit.FreeDocOccurrences(occ);
    }
    *words = counts.Count();
    return true;
}

bool KitTimings::PageOccurrences(const std::string& key, const std::string& query, int* pages)
{
    // Combines the key match with the query, so only the document with that key is searched.
    Request r(m_kit, m_path, "VdkVgwKey <MATCHES> " + key + " <AND> " + query, nullptr);
    if (!r.ok) return false;
    *pages = 0;
    for (int j = 0; j < r.found; ++j) {
        std::vector<uint32_t> c;
        if (!r.Pages(j, &c)) return false;
        std::vector<int> perPage(c.size(), 0);
        VdkDocOccResult* occ = r.Occurrences(j);
        if (!occ) return false;
        for (VdkHit* h = occ->hits; h; h = h->next)
            for (size_t i = 1; i < c.size(); ++i)
                if (h->offset < c[i]) { perPage[i]++; break; }
        m_kit.FreeDocOccurrences(occ);
        // Counts each page that has at least one hit: hits on pages 1, 1 and 3 give 2.
        for (int n : perPage) *pages += n > 0;
    }
    return true;
}

bool KitTimings::HitList(const std::string& key, const std::string& query, int* hits)
{
    Request r(m_kit, m_path, "VdkVgwKey <MATCHES> " + key + " <AND> " + query, nullptr);
    if (!r.ok) return false;
    *hits = 0;
    for (int j = 0; j < r.found; ++j) {
        std::vector<uint32_t> c;
        if (!r.Pages(j, &c)) return false;
        VdkDocOccResult* occ = r.Occurrences(j);
        if (!occ) return false;
        std::string xml;
        for (VdkHit* h = occ->hits; h; h = h->next) {
            size_t i = 1;
            while (i < c.size() && h->offset >= c[i]) ++i;
            // An offset beyond the map's last page gets no location and does not count as a hit.
            if (i == c.size()) continue;
            xml += "<loc pg=" + std::to_string(i - 1) + " pos=" + std::to_string(h->offset - c[i - 1]) + ">\n";
            ++*hits;
        }
        m_kit.FreeDocOccurrences(occ);
    }
    return true;
}
