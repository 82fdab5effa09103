// The kit library of one interface version, driven through its ordinals against a small
// collection built with the collection builder's code.
#include "searchkit.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <thread>
#include "IndexFormat.h"
#include "IndexWriter.h"
#include "KitFixture.h"
#include "TextLayout.h"
#include "KitLibrary.h"

using namespace kittest;

namespace {

// The text between the last slash and the last dot: kit/docs/beta.pdf gives beta. With no slash,
// npos + 1 wraps to 0 and the name starts at the beginning.
std::string NameOfKey(const std::string& key)
{
    size_t slash = key.find_last_of('/'), dot = key.rfind('.');
    return key.substr(slash + 1, dot - slash - 1);
}

class KitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both the folder tag and the kit number follow VDK_VERSION, 0x311 giving 3 and anything
        // else 2, matching the DLL this binary loads.
        s_root = MakeTempRoot(std::string("kit") + (VDK_VERSION == 0x311 ? "3" : "2"));
        std::string error;
        const int kit = VDK_VERSION == 0x311 ? 3 : 2;
        // kit holds the four TestSources documents and more holds one, so a session with both open
        // sees five.
        ASSERT_TRUE(BuildCollection(s_root, "kit", kit, TestSources(), &error)) << error;
        ASSERT_TRUE(BuildCollection(s_root, "more", kit,
                                    {{"epsilon", "DocumentTitle: Pump Primer\n\nPriming the pump needs oil.\n"}},
                                    &error))
            << error;
        // Enough documents that the frequent words' postings take many blocks.
        searchkit::IndexWriter many(VDK_VERSION, "Many");
        std::vector<std::string> bodies(kManyDocs);
        for (uint32_t n = 0; n < kManyDocs; ++n) {
            // n % 5 picks one of five filler words, every 97th document adds rare, and only
            // documents with n % 3 == 0 read Alpha beta in that order, which the phrase and block
            // cases count on.
            bodies[n] = "Common filler" + std::to_string(n % 5) + " common." + (n % 97 == 0 ? " rare marker." : "") +
                        (n % 3 == 0 ? " Alpha beta." : " Beta alpha.");
            ASSERT_TRUE(many.AddDocument({{"VdkVgwKey", "many/docs/d" + std::to_string(n) + ".pdf"},
                                          {"DocumentNumber", std::to_string(n)}},
                                         searchkit::LayoutText(bodies[n]), &error))
                << error;
        }
        // The folder must exist before Write; the kit later opens it through
        // CollectionPath("many").
        ASSERT_TRUE(searchkit::MakeFolder(s_root + "\\collect\\many\\collect"));
        ASSERT_TRUE(many.Write(s_root + "\\collect\\many\\collect", &error)) << error;
        // Loaded after the builds and kept for the whole suite; SetUp checks Ok() so a missing DLL
        // fails each test with its name.
        s_lib = new KitLibrary((BinFolder() + "\\" + KIT_DLL).c_str());
    }
    static void TearDownTestSuite()
    {
        delete s_lib;
        s_lib = nullptr;
        RemoveTree(s_root);
    }

    void SetUp() override
    {
        // Every test starts with its own session and the kit collection open; tests that want
        // another collection close m_coll and open theirs in its place.
        ASSERT_TRUE(s_lib && s_lib->Ok()) << "cannot load " << KIT_DLL;
        m_session = OpenSession();
        ASSERT_NE(m_session, nullptr);
        m_coll = OpenCollection(m_session, "kit");
        ASSERT_NE(m_coll, nullptr);
    }
    void TearDown() override
    {
        // Freed in reverse order of opening: the search, the extra collections, the kit
        // collection, then the session.
        if (m_search) s_lib->FreeSearch(m_search);
        for (VdkCollection c : m_more) s_lib->CloseCollection(c);
        if (m_coll) s_lib->CloseCollection(m_coll);
        if (m_session) s_lib->CloseSession(m_session);
    }

    static std::string CollectionPath(const std::string& dir)
    {
        return s_root + "/collect/" + dir + "/collect";  // mixed separators, as the wrapper writes it
    }

    VdkSession OpenSession()
    {
        VdkSessionNewArg a = KitRecord<VdkSessionNewArg>();
        a.home = "C:\\kit";
        VdkSession s = nullptr;
        // Null stands for any failure, so callers need only compare with nullptr.
        return s_lib->OpenSession(&s, &a) == VdkSuccess ? s : nullptr;
    }

    VdkError OpenCollectionStatus(VdkSession s, const std::string& path, VdkCollection* c)
    {
        VdkCollectionOpenArg a = KitRecord<VdkCollectionOpenArg>();
        a.path = path.c_str();
        a.openMode = 1;
        // Returns the kit's status so the damage tests can tell an opened index from a refused
        // one.
        return s_lib->OpenCollection(s, c, &a);
    }

    VdkCollection OpenCollection(VdkSession s, const std::string& dir)
    {
        VdkCollection c = nullptr;
        return OpenCollectionStatus(s, CollectionPath(dir), &c) == VdkSuccess ? c : nullptr;
    }

    VdkError NewSearch(const std::string& query, const char* sort = "Score desc")
    {
        // At most one search is held: the previous one is freed first, and m_search stays null
        // when the new one is refused, as MalformedQueriesAreRefused checks.
        if (m_search) s_lib->FreeSearch(m_search);
        m_search = nullptr;
        VdkQParserNewArg p = KitRecord<VdkQParserNewArg>();
        p.languageId = -1;
        p.wordOperator = p.phraseOperator = 11;
        p.nearLimit = 10;
        VdkQParser parser = nullptr;
        EXPECT_EQ(s_lib->NewQueryParser(m_session, &parser, &p), VdkSuccess);
        VdkSearchNewArg a = KitRecord<VdkSearchNewArg>();
        a.query = query.c_str();
        a.parser = parser;
        a.maxDocs = -1;
        a.sortSpec = sort;
        return s_lib->NewSearch(m_session, &m_search, &a);
    }

    int Found()
    {
        VdkSearchGetInfoArg a = KitRecord<VdkSearchGetInfoArg>();
        VdkSearchInfo* info = nullptr;
        if (s_lib->SearchInfo(m_search, &a, &info) != VdkSuccess || !info) return -1;
        // -1 marks a failed info call, apart from a search that found nothing.
        return info->docsFound;
    }

    // Rows of the current search's results: the values of the fields, row after row.
    std::vector<std::vector<std::string>> Rows(const std::vector<const char*>& fields, int first = 0,
                                               int count = 1000)
    {
        std::vector<std::vector<std::string>> rows;
        VdkBatchReadArg a = KitRecord<VdkBatchReadArg>();
        a.search = m_search;
        a.firstRow = first;
        a.rowCount = count;
        a.numFields = int16_t(fields.size());
        a.fieldNames = fields.data();
        VdkBatch b = nullptr;
        EXPECT_EQ(s_lib->BatchRead(m_session, &a, &b), VdkSuccess);
        if (!b) return rows;
        // The batch's values are one row-major array, field f of row r sitting at r * numFields +
        // f; first counts from 0, and a failed read leaves no rows.
        for (int r = 0; r < b->numRows; ++r) {
            rows.emplace_back();
            for (int f = 0; f < b->numFields; ++f) rows.back().push_back(b->values[r * b->numFields + f]);
        }
        s_lib->FreeBatch(b);
        return rows;
    }

    // The names of the documents found, in result order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& row : Rows({"VdkVgwKey"})) names.push_back(NameOfKey(row[0]));
        return names;
    }

    // A set drops result order; a failed search returns {"<error>"}, which no expected set equals,
    // and the Found check shows that the single batch of up to 1000 rows read every result.
    std::set<std::string> FoundSet(const std::string& query)
    {
        VdkError e = NewSearch(query);
        EXPECT_EQ(e, VdkSuccess) << query;
        if (e != VdkSuccess) return {{"<error>"}};
        std::vector<std::string> n = Names();
        EXPECT_EQ(Found(), int(n.size()));
        return std::set<std::string>(n.begin(), n.end());
    }

    struct HitInfo {
        uint32_t offset;
        std::string word;
        uint16_t length;
    };
    // Walks the kit's linked list of hits in order; count receives numHits even when the flags ask
    // for no hit details, as the flags-0 case in HitsKeepTheDocumentsSpellingAndMatchThePageMap
    // shows.
    std::vector<HitInfo> Hits(int result, int32_t flags = VdkOccOffsets | VdkOccWords, int* count = nullptr)
    {
        std::vector<HitInfo> hits;
        VdkDocOccArg a = KitRecord<VdkDocOccArg>();
        a.occFlags = flags;
        a.search = m_search;
        a.resultIndex = result;
        VdkDocOccResult* r = nullptr;
        EXPECT_EQ(s_lib->DocOccurrences(m_session, &a, &r), VdkSuccess);
        if (!r) return hits;
        if (count) *count = r->numHits;
        for (VdkHit* h = r->hits; h; h = h->next) hits.push_back({h->offset, h->word, h->length});
        s_lib->FreeDocOccurrences(r);
        return hits;
    }

    // Reads a result's PageMap field as raw bytes and decodes little-endian 16-bit counts, one per
    // page, of the words on that page: alpha's {20, 12} puts ENGINE, word 24, fifth on page two.
    // An odd trailing byte is ignored.
    std::vector<uint16_t> PageMap(int result)
    {
        VdkDocId id = 0;
        EXPECT_EQ(s_lib->NthtoDocId(m_search, result, &id, 0), VdkSuccess);
        VdkDocReadArg a = KitRecord<VdkDocReadArg>();
        a.docId = id;
        a.fieldName = "PageMap";
        a.readMode = 2;
        VdkDocReadResult* r = nullptr;
        EXPECT_EQ(s_lib->DocRead(m_session, &a, &r), VdkSuccess);
        std::vector<uint16_t> counts;
        if (!r) return counts;
        const uint8_t* v = static_cast<const uint8_t*>(r->value);
        for (int i = 0; i + 1 < r->valueLength; i += 2) counts.push_back(uint16_t(v[i] | (v[i + 1] << 8)));
        s_lib->FreeDocRead(r);
        return counts;
    }

    // Enough documents that the single-document cases can pick 127, 128, 129, 255 and 256, which
    // the block test treats as block edges.
    static const uint32_t kManyDocs = 700;
    static std::string s_root;
    static KitLibrary* s_lib;
    VdkSession m_session = nullptr;
    VdkCollection m_coll = nullptr;
    std::vector<VdkCollection> m_more;
    VdkSearch m_search = nullptr;
};

std::string KitTest::s_root;
KitLibrary* KitTest::s_lib = nullptr;

using Names = std::set<std::string>;

struct QueryCase {
    std::string query;
    Names found;
};

TEST_F(KitTest, QueryLanguageFindsTheRightDocuments)
{
    // Sets are worked out from TestSources by word position: in beta oil is word 4 and engine word
    // 7, so engine <NEAR/3> oil adds beta where NEAR/2 misses it, and gamma's engine(6) and
    // oil(11) need NEAR/5. AND-like operators bind tighter: coolant OR fan AND gauge reads coolant
    // OR (fan AND gauge), giving alpha by coolant and beta by fan and gauge, while the bracketed
    // form keeps only beta, the one document with gauge.
    const QueryCase cases[] = {
        // terms, case, <MANY>
        {"(<MANY>engine)", {"alpha", "beta", "gamma"}},
        {"engine", {"alpha", "beta", "gamma"}},
        {"ENGINE", {"alpha", "beta", "gamma"}},
        {"(<MANY>coolant)", {"alpha"}},
        {"(<MANY>turbine)", {}},
        {"(<MANY>&)", {}},
        // wildcards
        {"(*<MANY>engineer*)", {"gamma"}},
        {"(<MANY>*ator*)", {"alpha", "beta", "delta"}},
        {"(*<MANY>diat*)", {"alpha", "beta", "delta"}},
        {"engine*", {"alpha", "beta", "gamma"}},
        {"?ngine", {"alpha", "beta", "gamma"}},
        {"*gines", {"gamma"}},
        // words in a row
        {"(<MANY>engine oil)", {"alpha"}},
        {"\"engine oil\"", {"alpha"}},
        {"(<MANY>oil pre*)", {"alpha"}},
        {"oil <PHRASE> pressure", {"alpha"}},
        {"pressure <PHRASE> oil", {}},
        // boolean operators and precedence (AND-like binds tighter, left to right)
        {"coolant OR fan", {"alpha", "beta"}},
        {"oil AND radiator", {"alpha", "beta", "delta"}},
        {"oil <AND> radiator", {"alpha", "beta", "delta"}},
        {"coolant OR fan AND gauge", {"alpha", "beta"}},
        {"(coolant OR fan) AND gauge", {"beta"}},
        {"coolant <OR> fan <AND> flush", {"alpha"}},
        {"(coolant <OR> fan) <AND> flush", {}},
        {"gauge AND fan OR coolant", {"alpha", "beta"}},
        // proximity
        {"engine <NEAR/2> oil", {"alpha"}},
        {"engine <NEAR/3> oil", {"alpha", "beta"}},
        {"(<MANY>engine<NEAR/5> <MANY>oil)", {"alpha", "beta", "gamma"}},
        {"oil <SENTENCE> radiator", {"delta"}},
        {"(<MANY>engine <SENTENCE> <MANY>oil)", {"alpha"}},
        {"engine <SENTENCE> pump", {}},
        {"engine <PARAGRAPH> pump", {"alpha", "gamma"}},
        {"issues <SENTENCE> noisy", {"beta"}},
        {"cooling <PARAGRAPH> pressure", {}},
        {"(engine <NEAR/3> oil) <PARAGRAPH> pressure", {"alpha"}},
        // field conditions and filters, bare and quoted values
        {"<FILTER>(ProductName <CONTAINS> \"Pump Alpha\")", {"alpha", "gamma"}},
        {"<FILTER>(ProductName <CONTAINS> Pump Alpha)", {"alpha", "gamma"}},
        {"<FILTER>(ProductName <CONTAINS> alpha pump)", {}},
        {"(<FILTER>(DocumentNumber <CONTAINS> A 1*))", {"alpha", "gamma"}},
        {"(<FILTER>(DocumentNumber <CONTAINS> A 12*) OR <FILTER>(DocumentTitle <CONTAINS> guide))", {"gamma"}},
        {"(<FILTER>(DocumentTitle <CONTAINS> *anual*))", {"alpha"}},
        {"(<MANY>oil <AND> <FILTER>(DocumentType <CONTAINS> \"Manual\"))", {"alpha", "gamma"}},
        {"(<MANY>radiator <AND> <FILTER>(ProductName <CONTAINS> \"Pump Alpha\") <OR> "
         "<FILTER>(ProductName <CONTAINS> \"Pump Beta\"))",
         {"alpha", "beta"}},
        {"(<FILTER>(ProductName <CONTAINS> \"Pump Alpha\") <AND> <FILTER>(DocumentType <CONTAINS> \"Manual\"))",
         {"alpha", "gamma"}},
        {"DocumentFunction <CONTAINS> release", {"beta"}},
        {"Exists <CONTAINS> 1", {"alpha", "beta", "gamma", "delta"}},
        {"", {"alpha", "beta", "gamma", "delta"}},
        // key matching
        {"VdkVgwKey <MATCHES> kit/docs/beta.pdf", {"beta"}},
        {"VdkVgwKey <MATCHES> KIT/DOCS/BETA.PDF", {"beta"}},
        {"VdkVgwKey <MATCHES> */docs/?eta.pdf", {"beta"}},
        {"VdkVgwKey <MATCHES> kit/docs/nothing.pdf", {}},
        {"VdkVgwKey <MATCHES> kit/docs/alpha.pdf <AND> (<MANY>oil)", {"alpha"}},
        {"VdkVgwKey <MATCHES> kit/docs/alpha.pdf <AND> (<MANY>fan)", {}},
        // quoted values: a backslash takes the next character as it stands
        {"VdkVgwKey <MATCHES> \"kit/docs/beta.pdf\" <AND> oil", {"beta"}},
        {"VdkVgwKey <MATCHES> \"*/docs/?eta.pdf\"", {"beta"}},
        {"VdkVgwKey <MATCHES> \"kit/docs/\\?eta.pdf\"", {}},
        {"VdkVgwKey <MATCHES> \"kit/docs/\\*\"", {}},
        {"VdkVgwKey <MATCHES> \"kit/docs/beta.pdf\\\" OR \\\"x\"", {}},
        {"DocumentTitle <MATCHES> \"Release\\ Notes\"", {"beta"}},
        {"<FILTER>(ProductName <CONTAINS> \"Pump\\*\")", {"alpha", "beta", "gamma"}},
    };
    // More worked sets: engine and pump share alpha's second paragraph and gamma's first but no
    // sentence, so PARAGRAPH finds both and SENTENCE neither; a bare filter value keeps its word
    // order, so alpha pump finds nothing where Pump Alpha finds alpha and gamma; an empty query,
    // like Exists <CONTAINS> 1, finds all four.
    for (const QueryCase& c : cases) EXPECT_EQ(FoundSet(c.query), c.found) << "query: " << c.query;
}

TEST_F(KitTest, MalformedQueriesAreRefused)
{
    const char* bad[] = {"(engine",      "engine)",          "engine AND",     "AND engine",
                         "OR",           "engine <NEAR/x> oil", "engine <NEAR/3>", "engine <MANY>oil",
                         "(<MANY>engine<MANY>oil)", "<BOGUS>engine", "\"engine oil",   "()",
                         "<FILTER>(DocumentTitle <CONTAINS> )", "<FILTER>(DocumentTitle <CONTAINS> \"guide)",
                         "*<MANY>(engine OR oil)", "engine <NEAR> oil"};
    // Each refused query must leave m_search null, which NewSearch ensures by clearing it before
    // asking the kit.
    for (const char* q : bad) {
        EXPECT_EQ(NewSearch(q), VdkErrBadQuery) << q;
        EXPECT_EQ(m_search, nullptr) << q;
    }
}

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    r.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Chains of one operator level take no stack per operand; only nesting does, and nesting deeper
// than the evaluator can take is a malformed query.
TEST_F(KitTest, LongOperatorChainsAndDeepNesting)
{
    // Chains read like their single operators: the oil AND engine OR run is a row of (oil AND
    // engine) terms ORed with fan, so alpha, beta and gamma come in by both words and beta also by
    // fan; the filter chain keeps alpha, the only pump document with coolant.
    const QueryCase chains[] = {
        {Repeat("oil OR ", 20000) + "fan", {"alpha", "beta", "gamma", "delta"}},
        {Repeat("coolant <OR> ", 20000) + "fan", {"alpha", "beta"}},
        {Repeat("engine AND ", 20000) + "pump", {"alpha", "gamma"}},
        {Repeat("engine <AND> ", 20000) + "turbine", {}},
        {Repeat("engine <NEAR/3> ", 8000) + "oil", {"alpha", "beta"}},
        {Repeat("oil AND engine OR ", 10000) + "fan", {"alpha", "beta", "gamma"}},
        {Repeat("<FILTER>(ProductName <CONTAINS> pump) <AND> ", 5000) + "coolant", {"alpha"}},
        {Repeat("(", 190) + "engine" + Repeat(")", 190), {"alpha", "beta", "gamma"}},
        {Repeat("(<MANY>engine OR ", 150) + "fan" + Repeat(")", 150), {"alpha", "beta", "gamma"}},
    };
    for (const QueryCase& c : chains)
        EXPECT_EQ(FoundSet(c.query), c.found) << "query: " << c.query.substr(0, 60) << "... (" << c.query.size() << ")";

    // A long chain keeps each hit once, as the word alone does.
    ASSERT_EQ(NewSearch("oil", "DocumentNumber asc"), VdkSuccess);
    std::vector<uint32_t> alone;
    for (const HitInfo& h : Hits(0)) alone.push_back(h.offset);
    ASSERT_EQ(NewSearch(Repeat("oil OR ", 20000) + "oil", "DocumentNumber asc"), VdkSuccess);
    std::vector<uint32_t> chained;
    for (const HitInfo& h : Hits(0)) chained.push_back(h.offset);
    EXPECT_EQ(chained, alone);

    // Depths pinned here: 190 plain brackets and 150 nested <MANY> ORs pass above, while 5000
    // brackets and 300 levels of nested OR, filter or <MANY> are refused as malformed.
    const std::string deep[] = {
        Repeat("(", 5000) + "engine" + Repeat(")", 5000),
        Repeat("(engine OR ", 300) + "oil" + Repeat(")", 300),
        Repeat("<FILTER>(", 300) + "engine" + Repeat(")", 300),
        Repeat("<MANY>", 300) + "engine",
    };
    for (const std::string& q : deep) {
        EXPECT_EQ(NewSearch(q), VdkErrBadQuery) << q.substr(0, 60);
        EXPECT_EQ(m_search, nullptr);
    }
}

// Postings of many documents are read in blocks: intersections and single documents jump to
// the blocks they need, and give what reading every document would.
TEST_F(KitTest, BlocksOfManyDocumentsAreJumpedAcross)
{
    // A session searches every collection it holds open, so kit is closed first and only many's
    // documents come back.
    s_lib->CloseCollection(m_coll);
    m_coll = OpenCollection(m_session, "many");
    ASSERT_NE(m_coll, nullptr);
    // The names of the documents whose number passes keep, in the form FoundSet returns them.
    auto docs = [](bool (*keep)(uint32_t)) {
        std::set<std::string> names;
        for (uint32_t n = 0; n < kManyDocs; ++n)
            if (keep(n)) names.insert("d" + std::to_string(n));
        return names;
    };
    // For example DocumentNumber <CONTAINS> 5* keeps 5, 50 to 59 and 500 to 599, the numbers whose
    // first digit is 5.
    const struct {
        const char* query;
        std::set<std::string> found;
    } cases[] = {
        {"common AND rare", docs([](uint32_t n) { return n % 97 == 0; })},
        {"rare <AND> common <AND> filler2", docs([](uint32_t n) { return n % 97 == 0 && n % 5 == 2; })},
        {"rare <NEAR/1> common", docs([](uint32_t n) { return n % 97 == 0; })},
        {"alpha <PHRASE> beta", docs([](uint32_t n) { return n % 3 == 0; })},
        {"(<MANY>alpha beta) AND filler4", docs([](uint32_t n) { return n % 3 == 0 && n % 5 == 4; })},
        {"<FILTER>(DocumentNumber <CONTAINS> 5*) <AND> common",
         docs([](uint32_t n) { return std::to_string(n)[0] == '5'; })},
        {"filler1 OR rare", docs([](uint32_t n) { return n % 5 == 1 || n % 97 == 0; })},
    };
    for (const auto& c : cases) EXPECT_EQ(FoundSet(c.query), c.found) << c.query;

    // One document at block edges and in between: its hits, as the document spells them.
    for (uint32_t n : {0u, 127u, 128u, 129u, 255u, 256u, 300u, 699u}) {
        const std::string key = "many/docs/d" + std::to_string(n) + ".pdf";
        ASSERT_EQ(NewSearch("VdkVgwKey <MATCHES> \"" + key + "\" <AND> common"), VdkSuccess);
        ASSERT_EQ(Found(), 1) << key;
        std::vector<HitInfo> hits = Hits(0);
        ASSERT_EQ(hits.size(), 2u) << key;
        EXPECT_EQ(hits[0].offset, 0u);
        EXPECT_EQ(hits[0].word, "Common");
        EXPECT_EQ(hits[1].offset, 2u);
        EXPECT_EQ(hits[1].word, "common");
    }

    // Every result's hits, walked in result order.
    ASSERT_EQ(NewSearch("filler3 <OR> rare", "DocumentNumber asc"), VdkSuccess);
    int walked = 0;
    for (int j = 0; j < Found(); ++j)
        for (const HitInfo& h : Hits(j)) walked += h.word == "filler3" || h.word == "rare";
    // A document holding both filler3 and rare adds 2, so the sum of the two sets' sizes is
    // expected rather than the size of their union.
    EXPECT_EQ(walked, int(docs([](uint32_t n) { return n % 5 == 3; }).size() +
                          docs([](uint32_t n) { return n % 97 == 0; }).size()));

    // A word pattern of several words: every result's hits, the first result's alone and then
    // all the others' together, are the document's matching words in position order, whichever
    // word they belong to, in score order and in an order by field alike.
    for (const char* sort : {"", "DocumentNumber desc"}) {
        // Every document matches *e* by its filler word; beta, rare and marker also carry an e,
        // while Common, common and Alpha do not.
        ASSERT_EQ(NewSearch("*e*", sort), VdkSuccess);
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), size_t(kManyDocs)) << sort;
        if (!*sort) {
            // By score, and documents of the same score in their order.
            const auto rows = Rows({"Score", "DocumentNumber"});
            ASSERT_EQ(rows.size(), size_t(kManyDocs));
            // Documents of equal score must come in ascending document number.
            for (size_t r = 1; r < rows.size(); ++r)
                ASSERT_TRUE(rows[r - 1][0] > rows[r][0] ||
                            (rows[r - 1][0] == rows[r][0] && std::stoul(rows[r - 1][1]) < std::stoul(rows[r][1])))
                    << "row " << r;
        }
        for (int j = 0; j < int(names.size()); ++j) {
            const uint32_t n = uint32_t(std::stoul(names[size_t(j)].substr(1)));
            const std::string body = "Common filler" + std::to_string(n % 5) + " common." +
                                     (n % 97 == 0 ? " rare marker." : "") + (n % 3 == 0 ? " Alpha beta." : " Beta alpha.");
            std::vector<std::pair<uint32_t, std::string>> want, got;
            const searchkit::TextLayout layout = searchkit::LayoutText(body);
            // The expected hits come from laying out the same body again and keeping every word
            // with an e or E, at its word position.
            for (size_t w = 0; w < layout.words.size(); ++w)
                if (layout.words[w].find_first_of("eE") != std::string_view::npos)
                    want.emplace_back(uint32_t(w), std::string(layout.words[w]));
            for (const HitInfo& h : Hits(j)) got.emplace_back(h.offset, h.word);
            ASSERT_EQ(got, want) << sort << " result " << j << ": " << body;
        }
    }

    // Damaged postings and skip tables are errors, never a crash or a wrong jump into nowhere.
    const std::string good = ReadBytes(CollectionPath("many") + "\\index.dat");
    // The section table fills the last SectionCount * 16 bytes of the header, each section an
    // 8-byte offset followed by an 8-byte length, read here from the good copy.
    const size_t sections = searchkit::kHeaderSize - searchkit::SectionCount * 16;
    uint64_t offset, length;
    memcpy(&offset, good.data() + sections + searchkit::SecPostings * 16, 8);
    memcpy(&length, good.data() + sections + searchkit::SecPostings * 16 + 8, 8);
    // Each index in a folder of its own: the kit keeps an index it opened a short while.
    for (uint64_t at = offset; at < offset + length; at += 37) {
        const std::string folder = s_root + "\\collect\\manybad" + std::to_string(at) + "\\collect";
        ASSERT_TRUE(searchkit::MakeFolder(folder + "\\style"));
        if (VDK_VERSION == 0x311) ASSERT_TRUE(WriteText(folder + "\\style\\vgwfsys.cfg", "version 3\r\n"));
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x5A);
        ASSERT_TRUE(WriteText(folder + "\\index.dat", bad));
        VdkSession s = OpenSession();
        VdkCollection dc = nullptr;
        if (OpenCollectionStatus(s, folder, &dc) == VdkSuccess) {
            for (const char* q : {"common AND rare", "rare <NEAR/1> common", "VdkVgwKey <MATCHES> many/docs/d300.pdf <AND> common", "*e*"}) {
                VdkSearchNewArg a = KitRecord<VdkSearchNewArg>();
                a.query = q;
                VdkSearch search = nullptr;
                const VdkError e = s_lib->NewSearch(s, &search, &a);
                // The search may come through or report damage; any other status fails the test.
                EXPECT_TRUE(e == VdkSuccess || e == VdkErrDamaged) << e;
                if (!search) continue;
                VdkDocOccArg oa = KitRecord<VdkDocOccArg>();
                oa.occFlags = 3;
                oa.search = search;
                // The first result's hits alone, then every result's.
                for (int32_t j = 0; j < 2; ++j) {
                    oa.resultIndex = j;
                    VdkDocOccResult* occ = nullptr;
                    const VdkError oe = s_lib->DocOccurrences(s, &oa, &occ);
                    // The second result may not exist, so no such document is accepted as well.
                    EXPECT_TRUE(oe == VdkSuccess || oe == VdkErrDamaged || oe == VdkErrNoSuchDoc) << oe;
                    if (oe == VdkSuccess) s_lib->FreeDocOccurrences(occ);
                }
                s_lib->FreeSearch(search);
            }
            s_lib->CloseCollection(dc);
        }
        s_lib->CloseSession(s);
    }
}

TEST_F(KitTest, HitsKeepTheDocumentsSpellingAndMatchThePageMap)
{
    ASSERT_EQ(NewSearch("(<MANY>engine)", "DocumentNumber asc"), VdkSuccess);
    // Sorted by number: A-100 alpha, A-120 gamma, B-200 beta.
    ASSERT_EQ(Names(), (std::vector<std::string>{"alpha", "gamma", "beta"}));
    std::vector<HitInfo> hits = Hits(0);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].offset, 1u);
    EXPECT_EQ(hits[0].word, "Engine");
    EXPECT_EQ(hits[1].offset, 12u);
    EXPECT_EQ(hits[2].offset, 24u);
    EXPECT_EQ(hits[2].word, "ENGINE");
    // The length is the six letters of the spelling.
    EXPECT_EQ(hits[2].length, 6);
    // Page two of alpha starts at word 20 and shows ENGINE as its fifth word.
    EXPECT_EQ(PageMap(0), (std::vector<uint16_t>{20, 12}));
    // gamma's pages hold 9, 3 and 9 words, 21 in all, and the NumPages of that second result is 3.
    EXPECT_EQ(PageMap(1), (std::vector<uint16_t>{9, 3, 9}));
    EXPECT_EQ(Rows({"NumPages"})[1][0], "3");

    // A phrase and a proximity give every word that took part, ascending.
    ASSERT_EQ(NewSearch("(<MANY>engine<NEAR/3> <MANY>oil)", "DocumentNumber asc"), VdkSuccess);
    hits = Hits(0);  // alpha: Engine(1) oil(4), oil(9) Engine(12) oil(13); not oil(9) alone
    std::vector<uint32_t> offsets;
    for (const HitInfo& h : hits) offsets.push_back(h.offset);
    EXPECT_EQ(offsets, (std::vector<uint32_t>{1, 4, 9, 12, 13}));
    ASSERT_EQ(NewSearch("(<MANY>engine<NEAR/2> <MANY>oil)", "DocumentNumber asc"), VdkSuccess);
    offsets.clear();
    for (const HitInfo& h : Hits(0)) offsets.push_back(h.offset);
    // Within 2 only Engine(12) and oil(13) pair up; Engine(1) to oil(4) and oil(9) to Engine(12)
    // are 3 apart.
    EXPECT_EQ(offsets, (std::vector<uint32_t>{12, 13}));
    ASSERT_EQ(NewSearch("VdkVgwKey <MATCHES> kit/docs/gamma.pdf <AND> (<MANY>oil)"), VdkSuccess);
    hits = Hits(0);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].offset, 11u);  // page 2, word 3
    EXPECT_EQ(hits[1].word, "Oil");
    EXPECT_EQ(hits[3].offset, 20u);  // the last word of page 3
    int count = -1;
    // With flags 0 the list stays empty, but the count still reports gamma's four oil hits.
    EXPECT_TRUE(Hits(0, 0, &count).empty());
    EXPECT_EQ(count, 4);

    // A listing without words has no hits.
    ASSERT_EQ(NewSearch("VdkVgwKey <MATCHES> kit/docs/gamma.pdf"), VdkSuccess);
    EXPECT_TRUE(Hits(0, VdkOccOffsets | VdkOccWords, &count).empty());
    EXPECT_EQ(count, 0);
}

namespace {
// Validates each process heap the call reports, up to the first 64, and answers false when none is
// reported at all.
bool EveryHeapIsWhole()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr)) return false;
    return count > 0;
}
}  // namespace

// A walk through the results frees each hit list before asking for the next, and the kit hands
// the room of one freed list out again: a list must show its own hits only, have room for them
// all, leave the lists still held alone, and be taken back once.
TEST_F(KitTest, HitListsFreedAreHandedOutAgainHoldingTheirOwnHitsOnly)
{
    std::string error;
    searchkit::IndexWriter writer(VDK_VERSION, "Long");
    std::string longBody;
    // Odd n adds oil water, n % 4 == 0 adds Oil and n % 4 == 2 adds oils: 150 + 75 hits of oil or
    // Oil make the 225 expected, while the 75 oils count only for oil*.
    for (int n = 0; n < 300; ++n) longBody += n % 2 ? "oil water " : n % 4 ? "oils " : "Oil ";
    const std::pair<const char*, std::string> docs[] = {{"a-short", "Some oil here and oil there."},
                                                        {"b-long", longBody},
                                                        {"c-short", "Oil first."}};
    for (const auto& d : docs)
        ASSERT_TRUE(writer.AddDocument({{"VdkVgwKey", std::string("long/docs/") + d.first + ".pdf"},
                                        {"DocumentNumber", d.first}},
                                       searchkit::LayoutText(d.second), &error))
            << error;
    ASSERT_TRUE(searchkit::MakeFolder(s_root + "\\collect\\long\\collect"));
    ASSERT_TRUE(writer.Write(s_root + "\\collect\\long\\collect", &error)) << error;
    s_lib->CloseCollection(m_coll);
    m_coll = OpenCollection(m_session, "long");
    ASSERT_NE(m_coll, nullptr);
    ASSERT_EQ(NewSearch("oil", "DocumentNumber asc"), VdkSuccess);
    ASSERT_EQ(Names(), (std::vector<std::string>{"a-short", "b-long", "c-short"}));

    auto take = [&](int result) {
        VdkDocOccArg a = KitRecord<VdkDocOccArg>();
        a.occFlags = VdkOccOffsets | VdkOccWords;
        a.search = m_search;
        a.resultIndex = result;
        VdkDocOccResult* r = nullptr;
        EXPECT_EQ(s_lib->DocOccurrences(m_session, &a, &r), VdkSuccess) << result;
        return r;
    };
    auto offsets = [](const VdkDocOccResult* r) {
        std::vector<uint32_t> v;
        for (const VdkHit* h = r ? r->hits : nullptr; h; h = h->next) v.push_back(h->offset);
        return v;
    };
    std::vector<uint32_t> everyOffset, oilOffsets;  // of every hit of oil*, and of oil alone
    // at is the word position of iteration n; odd iterations write two words, so the next starts
    // two further on, and the oils of n % 4 == 2 stay out of oilOffsets.
    for (uint32_t n = 0, at = 0; n < 300; at += n % 2 ? 2 : 1, ++n) {
        everyOffset.push_back(at);
        if (n % 4 != 2) oilOffsets.push_back(at);
    }
    // a-short reads Some oil(1) here and oil(4) there, c-short Oil(0) first.
    const std::vector<uint32_t> firstOffsets = {1, 4}, lastOffsets = {0};

    // Held at once, then freed; the long list again, then a short one in the room it leaves.
    VdkDocOccResult* first = take(0);
    VdkDocOccResult* last = take(2);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(offsets(first), firstOffsets);
    EXPECT_EQ(offsets(last), lastOffsets);
    // Freeing first makes its room available to the next list taken, the long one.
    EXPECT_EQ(s_lib->FreeDocOccurrences(first), VdkSuccess);
    VdkDocOccResult* longList = take(1);
    ASSERT_TRUE(longList);
    EXPECT_EQ(longList->numHits, 225);
    EXPECT_EQ(offsets(longList), oilOffsets);
    EXPECT_EQ(offsets(last), lastOffsets);  // the list still held is left alone
    EXPECT_TRUE(EveryHeapIsWhole());         // and the long list had room of its own
    EXPECT_EQ(s_lib->FreeDocOccurrences(longList), VdkSuccess);
    EXPECT_EQ(s_lib->FreeDocOccurrences(last), VdkSuccess);
    // A second free of the same list is refused as a bad handle.
    EXPECT_EQ(s_lib->FreeDocOccurrences(last), VdkErrBadHandle);

    // Alternating c-short and b-long hands the room of a short list to a long one and back, each
    // list freed exactly once.
    for (int round = 0; round < 3; ++round) {
        VdkDocOccResult* r = take(round % 2 ? 1 : 2);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->numHits, round % 2 ? 225 : 1);
        EXPECT_EQ(offsets(r), round % 2 ? oilOffsets : lastOffsets) << round;
        EXPECT_EQ(s_lib->FreeDocOccurrences(r), VdkSuccess);
        EXPECT_EQ(s_lib->FreeDocOccurrences(r), VdkErrBadHandle);
    }

    // Two words of a pattern in one long run: every hit once, in the document's order.
    ASSERT_EQ(NewSearch("oil*", "DocumentNumber asc"), VdkSuccess);
    VdkDocOccResult* r = take(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(offsets(r), everyOffset);
    std::string spelled;
    // Stops after 30 characters, which is exactly the first seven words and their spaces.
    for (const VdkHit* h = r->hits; h && spelled.size() < 30; h = h->next) spelled += std::string(h->word) + " ";
    EXPECT_EQ(spelled, "Oil oil oils oil Oil oil oils ");
    EXPECT_EQ(s_lib->FreeDocOccurrences(r), VdkSuccess);
}

TEST_F(KitTest, ResultsAreSortedByScoreDescending)
{
    ASSERT_EQ(NewSearch("(<MANY>oil)", "Score desc"), VdkSuccess);
    auto rows = Rows({"VdkVgwKey", "Score"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(NameOfKey(rows[0][0]), "gamma");  // four oils in 21 words
    // Scores never rise down the list, and each lies above 0 and at most 1.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(atof(rows[i - 1][1].c_str()), atof(rows[i][1].c_str()));
    for (const auto& r : rows) {
        EXPECT_GT(atof(r[1].c_str()), 0.0);
        EXPECT_LE(atof(r[1].c_str()), 1.0);
    }
    ASSERT_EQ(NewSearch("(<MANY>oil)", "Score asc"), VdkSuccess);
    EXPECT_EQ(Names().back(), "gamma");
    // A null sort spec takes the default order, which puts gamma first as Score desc does.
    ASSERT_EQ(NewSearch("(<MANY>oil)", nullptr), VdkSuccess);  // the default order
    EXPECT_EQ(Names().front(), "gamma");
    ASSERT_EQ(NewSearch("(<MANY>oil)", "DocumentTitle desc"), VdkSuccess);
    // By title descending: Release Notes, Radiator Handbook, Installation Guide, Engine
    // Maintenance Manual.
    EXPECT_EQ(Names(), (std::vector<std::string>{"beta", "delta", "gamma", "alpha"}));
    // An unknown field or an unknown direction is refused as a bad sort.
    EXPECT_EQ(NewSearch("(<MANY>oil)", "Colour desc"), VdkErrBadSort);
    EXPECT_EQ(NewSearch("(<MANY>oil)", "Score sideways"), VdkErrBadSort);
}

TEST_F(KitTest, BatchReadsFieldsOfARange)
{
    // In number order: alpha A-100, gamma A-120, beta B-200, delta C-7.
    ASSERT_EQ(NewSearch("", "DocumentNumber asc"), VdkSuccess);
    EXPECT_EQ(Found(), 4);
    std::vector<const char*> twelve = {"VdkVgwKey",   "DocumentNumber", "DocumentRevision", "DocumentTitle",
                                       "Score",       "DocumentType",   "DocumentFunction", "ProductName",
                                       "NumPages",    "EncryptOnCD",    "SubmitterEMail",   "LanguageCode"};
    auto rows = Rows(twelve, 0, 100);
    ASSERT_EQ(rows.size(), 4u);
    // The empty query scores every document 1.0000, and alpha's two pages show as NumPages 2.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"kit/docs/alpha.pdf", "A-100", "2", "Engine Maintenance Manual",
                                                 "1.0000", "Manual", "Service", "Pump Alpha", "2", "0",
                                                 "docs@example.com", "EN"}));
    EXPECT_EQ(rows[3][0], "kit/docs/delta.pdf");
    EXPECT_EQ(rows[3][7], "");  // no product
    // From row 2 on only beta and delta remain; VgwPath reads as the key, and an unknown field
    // gives an empty cell rather than an error.
    auto tail = Rows({"DocumentNumber", "VgwPath", "Unknown"}, 2, 100);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0], (std::vector<std::string>{"B-200", "kit/docs/beta.pdf", ""}));
    // Row 4 is past the last result, so the batch is empty.
    EXPECT_TRUE(Rows({"VdkVgwKey"}, 4, 10).empty());

    VdkBatchReadArg a = KitRecord<VdkBatchReadArg>();
    const char* key = "VdkVgwKey";
    a.search = m_search;
    a.firstRow = -2;  // an unset range
    a.rowCount = 1;
    a.numFields = 1;
    a.fieldNames = &key;
    VdkBatch b = nullptr;
    EXPECT_EQ(s_lib->BatchRead(m_session, &a, &b), VdkErrBadArgument);
    // The refused read leaves no batch behind.
    EXPECT_EQ(b, nullptr);
}

TEST_F(KitTest, WordListsCountEverySpelling)
{
    // What a word list of "oi" asks for: the words of every hit of "oi*", with their counts.
    ASSERT_EQ(NewSearch("oi*", nullptr), VdkSuccess);
    std::map<std::string, int> counts;
    for (int j = 0; j < Found(); ++j)
        for (const HitInfo& h : Hits(j)) counts[h.word]++;
    // oil is three in alpha, one in beta and three in gamma; Oil is one each in gamma and delta,
    // each spelling counted apart.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"Oil", 2}, {"oil", 7}}));

    ASSERT_EQ(NewSearch("engin*", nullptr), VdkSuccess);
    counts.clear();
    for (int j = 0; j < Found(); ++j)
        for (const HitInfo& h : Hits(j)) counts[h.word]++;
    // ENGINE and both Engines are alpha's, engine is one each in beta and gamma, and Engines and
    // engineering are gamma's.
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"ENGINE", 1}, {"Engine", 2}, {"Engines", 1}, {"engine", 2}, {"engineering", 1}}));
}

TEST_F(KitTest, SessionSearchesEveryOpenCollection)
{
    VdkCollection more = OpenCollection(m_session, "more");
    ASSERT_NE(more, nullptr);
    m_more.push_back(more);
    ASSERT_EQ(NewSearch("(<MANY>pump)", "DocumentTitle asc"), VdkSuccess);
    // One result list across both collections, ordered by title: Engine Maintenance Manual,
    // Installation Guide, Pump Primer.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "gamma", "epsilon"}));
    VdkDocId id = 0;
    ASSERT_EQ(s_lib->NthtoDocId(m_search, 2, &id, 0), VdkSuccess);
    // epsilon's single page holds the five words of its body.
    EXPECT_EQ(PageMap(2), (std::vector<uint16_t>{5}));
    // Result positions count from 0, so 3 is one past the last result, and -1 is refused as well.
    EXPECT_EQ(s_lib->NthtoDocId(m_search, 3, &id, 0), VdkErrNoSuchDoc);
    EXPECT_EQ(s_lib->NthtoDocId(m_search, -1, &id, 0), VdkErrNoSuchDoc);

    VdkCollectionGetInfoArg a = KitRecord<VdkCollectionGetInfoArg>();
    VdkCollectionInfo* info = nullptr;
    ASSERT_EQ(s_lib->CollectionInfo(more, &a, &info), VdkSuccess);
    // more has a single document and keeps the title BuildCollection gave it.
    EXPECT_EQ(info->ready, 1);
    EXPECT_EQ(info->docCount, 1);
    EXPECT_STREQ(info->title, "Title of more");
    EXPECT_EQ(s_lib->FreeCollectionInfo(info), VdkSuccess);
}

TEST_F(KitTest, SessionsOnTwoThreadsSearchAtOnce)
{
    // Each thread opens its own session on the same collection and searches it repeatedly.
    auto worker = [](const std::string& path, const char* query, int* found, bool* ok) {
        *ok = true;
        for (int round = 0; round < 40 && *ok; ++round) {
            VdkSessionNewArg sa = KitRecord<VdkSessionNewArg>();
            VdkSession s = nullptr;
            VdkCollectionOpenArg ca = KitRecord<VdkCollectionOpenArg>();
            ca.path = path.c_str();
            VdkCollection c = nullptr;
            VdkSearchNewArg na = KitRecord<VdkSearchNewArg>();
            na.query = query;
            VdkSearch search = nullptr;
            VdkSearchGetInfoArg ia = KitRecord<VdkSearchGetInfoArg>();
            VdkSearchInfo* info = nullptr;
            *ok = s_lib->OpenSession(&s, &sa) == VdkSuccess && s_lib->OpenCollection(s, &c, &ca) == VdkSuccess &&
                  s_lib->NewSearch(s, &search, &na) == VdkSuccess &&
                  s_lib->SearchInfo(search, &ia, &info) == VdkSuccess;
            if (*ok) *found = info->docsFound;
            if (search) s_lib->FreeSearch(search);
            if (c) s_lib->CloseCollection(c);
            if (s) s_lib->CloseSession(s);
        }
    };
    const std::string path = CollectionPath("kit");
    int foundA = -1, foundB = -1;
    bool okA = false, okB = false;
    std::thread a(worker, path, "(<MANY>engine<NEAR/3> <MANY>oil)", &foundA, &okA);
    std::thread b(worker, path, "*ator* OR <FILTER>(ProductName <CONTAINS> \"Pump Alpha\")", &foundB, &okB);
    a.join();
    b.join();
    EXPECT_TRUE(okA && okB);
    // NEAR/3 finds alpha and beta; *ator* finds alpha, beta and delta, and the filter adds gamma.
    EXPECT_EQ(foundA, 2);
    EXPECT_EQ(foundB, 4);
}

TEST_F(KitTest, WrongRecordsAndHandlesAreRefused)
{
    VdkSession s = nullptr;
    VdkSessionNewArg sa = KitRecord<VdkSessionNewArg>();
    // A record one byte short, one of the other version and a null record are all refused, and no
    // session comes back.
    sa.argSize--;
    EXPECT_EQ(s_lib->OpenSession(&s, &sa), VdkErrBadRecord);
    sa = KitRecord<VdkSessionNewArg>();
    sa.version = VDK_VERSION == 0x311 ? 0x240 : 0x311;
    EXPECT_EQ(s_lib->OpenSession(&s, &sa), VdkErrBadRecord);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(s_lib->OpenSession(&s, nullptr), VdkErrBadRecord);

    VdkCollectionOpenArg ca = KitRecord<VdkCollectionOpenArg>();
    // A record longer than its type is refused as well.
    ca.argSize += 8;
    VdkCollection c = nullptr;
    EXPECT_EQ(s_lib->OpenCollection(m_session, &c, &ca), VdkErrBadRecord);
    VdkSearchNewArg na = KitRecord<VdkSearchNewArg>();
    na.version = 0;
    EXPECT_EQ(s_lib->NewSearch(m_session, &m_search, &na), VdkErrBadRecord);
    VdkSearchGetInfoArg ia = KitRecord<VdkSearchGetInfoArg>();
    ia.argSize = 0;
    // The info record is tried against a real search, so the refusal comes from argSize alone.
    ASSERT_EQ(NewSearch("oil"), VdkSuccess);
    VdkSearchInfo* info = nullptr;
    EXPECT_EQ(s_lib->SearchInfo(m_search, &ia, &info), VdkErrBadRecord);
    VdkDocOccArg oa = KitRecord<VdkDocOccArg>();
    oa.search = m_search;
    oa.argSize = sizeof(oa) - 4;
    VdkDocOccResult* occ = nullptr;
    EXPECT_EQ(s_lib->DocOccurrences(m_session, &oa, &occ), VdkErrBadRecord);
    oa = KitRecord<VdkDocOccArg>();
    oa.search = m_search;
    // No result 99 exists among four.
    oa.resultIndex = 99;
    EXPECT_EQ(s_lib->DocOccurrences(m_session, &oa, &occ), VdkErrNoSuchDoc);
    VdkDocReadArg ra = KitRecord<VdkDocReadArg>();
    // An id no document of this collection has.
    ra.docId = 0x00FFFFFF;
    ra.fieldName = "PageMap";
    VdkDocReadResult* read = nullptr;
    EXPECT_EQ(s_lib->DocRead(m_session, &ra, &read), VdkErrNoSuchDoc);
    ra.docId = 0;
    ra.fieldName = "ProductNameX";
    EXPECT_EQ(s_lib->DocRead(m_session, &ra, &read), VdkErrNoSuchField);

    // Null handles are refused rather than freed.
    EXPECT_EQ(s_lib->CloseSession(nullptr), VdkErrBadHandle);
    EXPECT_EQ(s_lib->FreeSearch(nullptr), VdkErrBadHandle);
    EXPECT_EQ(s_lib->FreeBatch(nullptr), VdkErrBadHandle);
}

TEST_F(KitTest, MissingAndDamagedCollectionsAreErrors)
{
    VdkCollection c = nullptr;
    EXPECT_EQ(OpenCollectionStatus(m_session, CollectionPath("absent"), &c), VdkErrNoCollection);
    EXPECT_EQ(c, nullptr);

    // A copy of the index with one byte changed at a time: opening, searching, reading fields
    // and hits either work or report an error, and never crash.
    const std::string good = ReadBytes(CollectionPath("kit") + "\\index.dat");
    ASSERT_GT(good.size(), 200u);
    // Each index in a folder of its own: the kit keeps an index it opened a short while, and a
    // file in use is not written over.
    int folders = 0;
    auto newFolder = [&]() {
        const std::string f = s_root + "\\collect\\damaged" + std::to_string(folders++) + "\\collect";
        EXPECT_TRUE(searchkit::MakeFolder(f + "\\style"));
        if (VDK_VERSION == 0x311)   // the 3.x kit's collections hold its style file
            EXPECT_TRUE(WriteText(f + "\\style\\vgwfsys.cfg", "version 3\r\n"));
        return f;
    };
    const char* queries[] = {"", "(<MANY>oil)", "engine <SENTENCE> oil", "engin*", "*ator*",
                             "<FILTER>(ProductName <CONTAINS> Pump Alpha)", "VdkVgwKey <MATCHES> kit/docs/beta.pdf",
                             "oil <PARAGRAPH> radiator"};
    int opened = 0, refused = 0;
    // Every second byte below offset 168 and every 13th after it is set in turn to 0xFF and 0x00;
    // below 168 only 0xFF is tried, and a byte already holding the value is skipped, since that
    // copy would be unchanged.
    for (size_t at = 0; at < good.size(); at += (at < 168 ? 2 : 13)) {
        for (unsigned char change : {0xFFu, 0x00u}) {
            std::string bad = good;
            if ((unsigned char)bad[at] == change || (at < 168 && change == 0x00)) continue;
            bad[at] = char(change);
            const std::string folder = newFolder();
            ASSERT_TRUE(WriteText(folder + "\\index.dat", bad));
            VdkSession s = OpenSession();
            VdkCollection dc = nullptr;
            if (OpenCollectionStatus(s, folder, &dc) != VdkSuccess) {
                ++refused;
                s_lib->CloseSession(s);
                continue;
            }
            ++opened;
            for (const char* q : queries) {
                VdkSearchNewArg a = KitRecord<VdkSearchNewArg>();
                a.query = q;
                VdkSearch search = nullptr;
                if (s_lib->NewSearch(s, &search, &a) != VdkSuccess) continue;
                VdkSearchGetInfoArg ia = KitRecord<VdkSearchGetInfoArg>();
                VdkSearchInfo* info = nullptr;
                // Once a damaged index yields a search, its info must still be readable.
                ASSERT_EQ(s_lib->SearchInfo(search, &ia, &info), VdkSuccess);
                // At most eight results per search are read, each with its own field batch, hit
                // list and page map.
                for (int j = 0; j < info->docsFound && j < 8; ++j) {
                    const char* fields[] = {"VdkVgwKey", "DocumentTitle", "Score"};
                    VdkBatchReadArg ba = KitRecord<VdkBatchReadArg>();
                    ba.search = search;
                    ba.firstRow = j;
                    ba.rowCount = 1;
                    ba.numFields = 3;
                    ba.fieldNames = fields;
                    VdkBatch b = nullptr;
                    if (s_lib->BatchRead(s, &ba, &b) == VdkSuccess) s_lib->FreeBatch(b);
                    VdkDocOccArg oa = KitRecord<VdkDocOccArg>();
                    oa.occFlags = 3;
                    oa.search = search;
                    oa.resultIndex = j;
                    VdkDocOccResult* occ = nullptr;
                    if (s_lib->DocOccurrences(s, &oa, &occ) == VdkSuccess) s_lib->FreeDocOccurrences(occ);
                    VdkDocId id;
                    // Any result index below docsFound must map to a document id.
                    ASSERT_EQ(s_lib->NthtoDocId(search, j, &id, 0), VdkSuccess);
                    VdkDocReadArg ra = KitRecord<VdkDocReadArg>();
                    ra.docId = id;
                    ra.fieldName = "PageMap";
                    VdkDocReadResult* read = nullptr;
                    if (s_lib->DocRead(s, &ra, &read) == VdkSuccess) s_lib->FreeDocRead(read);
                }
                s_lib->FreeSearch(search);
            }
            s_lib->CloseCollection(dc);
            s_lib->CloseSession(s);
        }
    }
    // Both must occur, so the sweep reached damage the kit refuses as well as damage it opens.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);

    // A cut file and a file of another kind are refused at once.
    for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("not an index"), std::string()}) {
        const std::string folder = newFolder();
        ASSERT_TRUE(WriteText(folder + "\\index.dat", bad));
        EXPECT_EQ(OpenCollectionStatus(m_session, folder, &c), VdkErrDamaged);
    }
}

// A collection the kit cannot trust whole is refused when it is opened: its style file and index
// disagree on the kit version, or its header is intact but a table was wiped or is empty.
TEST_F(KitTest, CollectionsThatAreNotWholeAreRefused)
{
    const std::string good = ReadBytes(CollectionPath("kit") + "\\index.dat");
    ASSERT_GT(good.size(), size_t(searchkit::kHeaderSize));
    s_lib->CloseCollection(m_coll);   // the session searches only the collection of each case
    m_coll = nullptr;
    const bool ours3 = VDK_VERSION == 0x311;
    const size_t sections = searchkit::kHeaderSize - searchkit::SectionCount * 16;
    auto sectionOf = [&](int section, uint64_t* offset, uint64_t* length) {
        memcpy(offset, good.data() + sections + section * 16, 8);
        memcpy(length, good.data() + sections + section * 16 + 8, 8);
    };
    // Zeroes one section's bytes in place, keeping the file's length and its header.
    auto wiped = [&](int section) {
        uint64_t offset, length;
        sectionOf(section, &offset, &length);
        std::string bad = good;
        bad.replace(size_t(offset), size_t(length), size_t(length), '\0');
        return bad;
    };
    // Writes the version into the four bytes at offset 12, where CollectionVersion reads it back
    // in CollectionVersionComesFromTheIndex.
    auto withVersion = [&](uint32_t version) {
        std::string bad = good;
        memcpy(&bad[12], &version, 4);
        return bad;
    };
    // An index of no documents at all, as the writer would make it.
    const std::string emptyFolder = s_root + "\\empty-index";
    ASSERT_TRUE(searchkit::MakeFolder(emptyFolder));
    std::string error;
    ASSERT_TRUE(searchkit::IndexWriter(VDK_VERSION, "Empty").Write(emptyFolder, &error)) << error;
    const std::string empty = ReadBytes(emptyFolder + "\\index.dat");

    struct {
        const char* what;
        std::string index;
        bool style;
        VdkError status;
    } cases[] = {
        {"as built", good, ours3, VdkSuccess},
        {"style file of the other version", good, !ours3, VdkErrDamaged},
        {"index of the other version", withVersion(ours3 ? 0x240 : 0x311), ours3, VdkErrDamaged},
        {"unknown kit version", withVersion(0x500), ours3, VdkErrDamaged},
        {"term table wiped", wiped(searchkit::SecTerms), ours3, VdkErrDamaged},
        {"document table wiped", wiped(searchkit::SecDocs), ours3, VdkErrDamaged},
        {"key table wiped", wiped(searchkit::SecKeys), ours3, VdkErrDamaged},
        {"field term table wiped", wiped(searchkit::SecFieldTerms), ours3, VdkErrDamaged},
        {"document lengths wiped", wiped(searchkit::SecLengths), ours3, VdkErrDamaged},
        {"an index of the first format", "TKINDEX1" + good.substr(8), ours3, VdkErrOldIndex},
        {"no documents", empty, ours3, VdkErrDamaged},
    };
    // Each case in a folder of its own: the kit keeps an index it opened a short while.
    int n = 0;
    for (auto& c : cases) {
        const std::string dir = "whole" + std::to_string(n++), base = s_root + "\\collect\\" + dir;
        ASSERT_TRUE(searchkit::MakeFolder(base + "\\collect\\style"));
        ASSERT_TRUE(WriteText(base + "\\collect\\index.dat", c.index));
        // A 3.x build expects the style file and a 2.x build must find none; either mismatch
        // counts as damage.
        if (c.style) ASSERT_TRUE(WriteText(base + "\\collect\\" + searchkit::kStyleFileName, "version 3\r\n"));
        VdkCollection wc = nullptr;
        EXPECT_EQ(OpenCollectionStatus(m_session, CollectionPath(dir), &wc), c.status) << c.what;
        if (wc) {
            m_more.push_back(wc);
            // Every case that opens must search its whole index: oil is in all four documents.
            EXPECT_EQ(FoundSet("oil"), (std::set<std::string>{"alpha", "beta", "gamma", "delta"})) << c.what;
            s_lib->FreeSearch(m_search);   // the search holds the index
            m_search = nullptr;
            s_lib->CloseCollection(wc);
            m_more.pop_back();
        }
    }
}

// The kit keeps the indexes it opened for the next opening; a collection that mkcoll builds again
// meanwhile (it moves the old folders aside) is built, and opened anew with its new documents,
// while a search of the old one still reads its own results.
TEST_F(KitTest, ACollectionBuiltAgainIsOpenedAnew)
{
    const int kit = VDK_VERSION == 0x311 ? 3 : 2;
    std::string error;
    ASSERT_TRUE(BuildCollection(s_root, "again", kit, {{"first", "DocumentTitle: First\n\nOil and water.\n"}}, &error))
        << error;
    // Opens the collection in session s and reads its document count, giving -1 for a failed open
    // or info call; the handle goes to *opened only after a successful open.
    auto docCount = [&](VdkSession s, VdkCollection* opened) {
        VdkCollection c = nullptr;
        if (OpenCollectionStatus(s, CollectionPath("again"), &c) != VdkSuccess) return -1;
        VdkCollectionGetInfoArg a = KitRecord<VdkCollectionGetInfoArg>();
        VdkCollectionInfo* info = nullptr;
        const int count = s_lib->CollectionInfo(c, &a, &info) == VdkSuccess ? info->docCount : -1;
        if (info) s_lib->FreeCollectionInfo(info);
        *opened = c;
        return count;
    };
    s_lib->CloseCollection(m_coll);
    m_coll = nullptr;
    VdkCollection old = nullptr;
    ASSERT_EQ(docCount(m_session, &old), 1);
    m_more.push_back(old);
    // Opened twice, the collection is the same.
    VdkSession second = OpenSession();
    VdkCollection again = nullptr;
    // A second session sees the same single document.
    EXPECT_EQ(docCount(second, &again), 1);
    s_lib->CloseSession(second);
    ASSERT_EQ(NewSearch("oil"), VdkSuccess);
    ASSERT_EQ(Names(), std::vector<std::string>{"first"});

    ASSERT_TRUE(BuildCollection(s_root, "again", kit,
                                {{"first", "DocumentTitle: First\n\nOil and water.\n"},
                                 {"second", "DocumentTitle: Second\n\nOil and sand.\n"},
                                 {"third", "DocumentTitle: Third\n\nOil and stone.\n"}},
                                &error))
        << error;
    int32_t version = 0;
    // The rebuilt collection still reports this kit's version.
    EXPECT_EQ(s_lib->CollectionVersion(CollectionPath("again").c_str(), &version), VdkSuccess);
    EXPECT_EQ(version, VDK_VERSION);
    VdkSession fresh = OpenSession();
    VdkCollection renewed = nullptr;
    // A fresh session opens the rebuilt index with its three documents.
    EXPECT_EQ(docCount(fresh, &renewed), 3);
    s_lib->CloseSession(fresh);
    // The old search reads the results of the index it was made with.
    EXPECT_EQ(Names(), std::vector<std::string>{"first"});
    EXPECT_EQ(FoundSet("oil"), (std::set<std::string>{"first"}));

    // Built once more at once, while the first index is still searched and the second kept.
    ASSERT_TRUE(BuildCollection(s_root, "again", kit, {{"fourth", "DocumentTitle: Fourth\n\nOil alone.\n"}}, &error))
        << error;
    VdkSession last = OpenSession();
    VdkCollection newest = nullptr;
    // The newest build's single document replaces the earlier three.
    EXPECT_EQ(docCount(last, &newest), 1);
    s_lib->CloseSession(last);
}

// The kit version of a collection is read from its index alone.
TEST_F(KitTest, CollectionVersionComesFromTheIndex)
{
    int32_t version = 0;
    EXPECT_EQ(s_lib->CollectionVersion(CollectionPath("kit").c_str(), &version), VdkSuccess);
    EXPECT_EQ(version, VDK_VERSION);
    const std::string folder = s_root + "\\collect\\versions\\collect";
    ASSERT_TRUE(searchkit::MakeFolder(folder));
    const std::string good = ReadBytes(CollectionPath("kit") + "\\index.dat");
    const int32_t other = VDK_VERSION == 0x311 ? 0x240 : 0x311;
    std::string otherIndex = good;
    memcpy(&otherIndex[12], &other, 4);
    std::string unknown = good;
    const int32_t bad = 0x500;
    memcpy(&unknown[12], &bad, 4);
    const struct {
        const char* what;
        const char* index;   // null: no index file
        std::string bytes;
        VdkError status;
        int32_t version;
    } cases[] = {
        {"no index", nullptr, "", VdkErrNoCollection, 0},
        {"the other kit's index", "", otherIndex, VdkSuccess, other},
        {"an index of the first format", "", "TKINDEX1" + good.substr(8), VdkErrOldIndex, 0},
        {"an unknown kit version", "", unknown, VdkErrDamaged, 0},
        {"a cut header", "", good.substr(0, 10), VdkErrDamaged, 0},
        {"not an index", "", std::string(64, 'x'), VdkErrDamaged, 0},
    };
    // The other kit's index still succeeds with its own version, since only the index is read.
    for (const auto& c : cases) {
        DeleteFileA((folder + "\\index.dat").c_str());
        if (c.index) ASSERT_TRUE(WriteText(folder + "\\index.dat", c.bytes));
        // version is set to -1 before each call, so an expected 0 shows that the call writes 0
        // when it fails.
        version = -1;
        EXPECT_EQ(s_lib->CollectionVersion(folder.c_str(), &version), c.status) << c.what;
        EXPECT_EQ(version, c.version) << c.what;
    }
    // A null path or a null result is refused as a bad argument.
    EXPECT_EQ(s_lib->CollectionVersion(nullptr, &version), VdkErrBadArgument);
    EXPECT_EQ(s_lib->CollectionVersion(folder.c_str(), nullptr), VdkErrBadArgument);
}

TEST_F(KitTest, RecordsTakeNaturalAlignment)
{
    // The offsets pin each member of the records at its natural alignment, so the layout stays
    // fixed in both versions.
    EXPECT_EQ(offsetof(VdkSessionNewArg, home), 24u);
    EXPECT_EQ(offsetof(VdkCollectionOpenArg, path), 8u);
    EXPECT_EQ(offsetof(VdkSearchNewArg, query), 32u);
    EXPECT_EQ(offsetof(VdkSearchNewArg, parser), 40u);
    EXPECT_EQ(offsetof(VdkBatchReadArg, search), 16u);
    EXPECT_EQ(offsetof(_VdkBatch, numRows), 8u);
    EXPECT_EQ(offsetof(_VdkBatch, values), 16u);
    EXPECT_EQ(offsetof(VdkHit, offset), 8u);
    EXPECT_EQ(offsetof(VdkHit, word), 16u);
    EXPECT_EQ(offsetof(VdkSearchInfo, docsFound), 32u);
    // The two versions differ in the tails of their records.
    EXPECT_EQ(sizeof(VdkSessionNewArg), VDK_VERSION == 0x311 ? 200u : 208u);
}

}  // namespace
