// The wrapper classes against collections built by mkcoll.exe: calling order and collection
// states, dispatch of every request code, reply forms, and the failures that end a request.
#include <windows.h>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "IndexWriter.h"
#include "SearchFixture.h"
#include "Verity2.h"
#include "Verity4.h"

// The program's collection table, as this test program hands it to the wrappers.
static std::vector<collrec> g_table;

// Returns the number of entries and points *ppEntries at g_table's own storage, or at null when
// the table is empty; the pointer is good only until setTable next clears or grows the vector.
extern "C" __declspec(dllexport) int TessarinCollectionTable(const collrec** ppEntries)
{
    *ppEntries = g_table.empty() ? nullptr : g_table.data();
    return int(g_table.size());
}

namespace {

// Replaces the whole table. Each record borrows the pair's strings instead of copying them, so
// every name and folder passed must outlive the searches, as the string literals used here do;
// every entry names the same server, and the members not set keep the zero values of rec{}.
void setTable(std::vector<std::pair<const char*, const char*>> entries)
{
    g_table.clear();
    for (auto& e : entries) {
        collrec rec{};
        rec.name = const_cast<char*>(e.first);
        rec.server = const_cast<char*>("dummyserver");
        rec.directory = const_cast<char*>(e.second);
        g_table.push_back(rec);
    }
}

// Every fixture document gets this header: the number fills the first %s and the title the second,
// so doc("a1", "A-1", ...) writes DocumentNumber: A-1 and DocumentTitle: a1.
const char* kHeader = "DocumentNumber: %s\nDocumentTitle: %s\nProductName: Corvane P200\n";

// The title is the document's name, which is how the odd collection gets titles such as "pump AND
// valve"; snprintf would cut a header past 255 characters, which the short names here never reach.
FixtureDocument doc(const char* name, const char* number, const char* body)
{
    char header[256];
    snprintf(header, sizeof header, kHeader, number, name);
    return FixtureDocument{name, header, body};
}

// Built once for every test of this program.
class Library : public ::testing::Environment {
public:
    // The four builds run once, in order, and the && chain stops at the first that fails, so ok is
    // true only when every collection exists; out gathers the builds' messages for the assertion
    // in WrapperTest::SetUp. beta alone is built with 2 instead of 3, and it is the collection the
    // tests of the 2.x build's highlight and rows search.
    void SetUp() override
    {
        fixture = std::make_unique<SearchFixture>("glue");
        // a1 and b1 share this text so the two builds' highlight replies can be compared word for
        // word; the form feed starts the second page, where Brake and the third engine fall.
        const std::string engineDoc = "Engine oil check. The engine runs.\fBrake fluid. Engine stops.";
        std::string out;
        ok = fixture->Build(3, "alpha",
                            {doc("a1", "A-1", engineDoc.c_str()),
                             doc("a2", "A-2", "Pump housing.\fSeal ring.\fThe engine drives the pump."),
                             doc("a3", "A-3", "Valve seat. Spring.")}, &out) &&
             fixture->Build(3, "alpha2",
                            {doc("c1", "C-1", "ENGINE start. Engines warm.")}, &out) &&
             fixture->Build(2, "beta",
                            {doc("b1", "B-1", engineDoc.c_str()), doc("b2", "B-2", "Gear box.")}, &out) &&
             fixture->Build(3, "odd",
                            {doc("manual (2)", "O-1", "Engine start.\fEngine stop."),
                             doc("pump AND valve", "O-2", "Engine pump."), doc("x OR y", "O-3", "Engine x."),
                             doc("plain", "O-4", "Engine plain.")}, &out);
        output = out;
    }
    void TearDown() override { fixture.reset(); }

    std::unique_ptr<SearchFixture> fixture;
    bool ok = false;
    std::string output;
};
// Registered during static initialisation, so gtest owns the environment and runs its SetUp before
// the first test and its TearDown after the last; the cast keeps a typed pointer through which the
// tests reach the fixture.
Library* g_library = static_cast<Library*>(::testing::AddGlobalTestEnvironment(new Library));

// One request's configuration, driven in the calling order of the local search request.
struct Request {
    // Each name's position in this list is the index passed to addCollection and later to
    // collection(i).
    std::vector<const char*> collections;
    // An empty key adds no key condition to the composed query, as QueryComposition shows.
    const char* key = "";
    // -1 stands for an unset range; setResultRange keeps a pair only when it is sound, and the row
    // tests count positions from 1.
    int first = -1, last = -1;
    // Left empty, run skips initSelectField altogether, and row requests then write the count and
    // the table end without rows.
    std::vector<const char*> fields;
    const char* sort = "";
    const char* query = "";
};

// text is filled only when rc is 0 and a reply buffer came back, so a failed request always shows
// an empty text.
struct Reply {
    int rc = 0;
    std::string text;
};

// Drives one wrapper in a fixed calling order: collections, key, range, select fields, sort,
// query, then search. The reply is copied by the returned length rather than up to a nul, so the
// text holds exactly the bytes the wrapper wrote.
template <class W>
Reply run(W& w, long code, RFORMAT format, const Request& r)
{
    w.initCollection(int(r.collections.size()));
    for (size_t i = 0; i < r.collections.size(); ++i)
        w.addCollection(r.collections[i], int(i));
    w.setDocid(r.key);
    w.setResultRange(r.first, r.last);
    if (!r.fields.empty()) {
        w.initSelectField(int(r.fields.size()));
        for (size_t i = 0; i < r.fields.size(); ++i)
            w.addSelectField(r.fields[i], int(i));
    }
    w.setSortPhrase(r.sort);
    w.setVqlcommand(r.query);
    char* reply = nullptr;
    unsigned long length = 0;
    Reply result;
    result.rc = w.search(code, format, &reply, &length);
    if (result.rc == 0 && reply)
        result.text.assign(reply, length);
    return result;
}

// A fresh wrapper per call keeps any state of one request out of the next; the root is copied into
// a local string because the constructor takes a writable char*.
template <class W = Verity4>
Reply ask(long code, RFORMAT format, const Request& r)
{
    std::string root = g_library->fixture->Root();
    W w(&root[0], const_cast<char*>(""));
    return run(w, code, format, r);
}

class WrapperTest : public ::testing::Test {
protected:
    // Stops every test when the shared build failed, printing its messages, and restores the table
    // each time because several tests replace it; gamma stays in the table though no collection of
    // that name was built.
    void SetUp() override
    {
        ASSERT_TRUE(g_library->ok) << g_library->output;
        setTable({{"alpha", "alpha"}, {"alpha2", "alpha2"}, {"beta", "beta"}, {"gamma", "gamma"}});
    }
};

// Builds one row in the wrappers' HTML form, each cell and the row ending in CRLF: row({"alpha",
// "2"}) gives <TR><TD>alpha</TD>\r\n<TD>2</TD>\r\n</TR>\r\n.
std::string row(std::vector<std::string> cells)
{
    std::string s = "<TR>";
    for (auto& c : cells)
        s += "<TD>" + c + "</TD>\r\n";
    return s + "</TR>\r\n";
}

// Every HTML table reply ends with this, even one that has no rows.
const char* kEnd = "</TABLE>\r\n";

TEST_F(WrapperTest, CollectionStatesAfterASearch)
{
    // alpha opens and is searched; nosuch is not in the table; gamma is, but has no folder.
    std::string root = g_library->fixture->Root();
    Verity4 w(&root[0], const_cast<char*>(""));
    Request r;
    r.collections = {"alpha", "nosuch", "gamma"};
    Reply reply = run(w, 5307, RFORMAT_HTML, r);
    ASSERT_EQ(0, reply.rc);
    // alpha's three documents make the whole count; the two other records add nothing and do not
    // fail the request.
    EXPECT_EQ("3;", reply.text);
    EXPECT_EQ(COLL_SEARCHED, w.collection(0)->state);
    EXPECT_EQ(COLL_UNAVAILABLE, w.collection(1)->state);
    EXPECT_EQ(COLL_FAILED, w.collection(2)->state);
    EXPECT_EQ(nullptr, w.collection(2)->session);   // a failed record keeps no kit handles
    // With no key and no query the composed query matches every document.
    EXPECT_STREQ("Exists <CONTAINS> 1", w.query());
}

TEST_F(WrapperTest, TableLookupIsExactAndTheLastEntryWins)
{
    // Both entries carry the same name and only the second points at a built folder, so a count of
    // 3 shows that the later entry was taken.
    setTable({{"dup", "nowhere"}, {"dup", "alpha"}});
    std::string root = g_library->fixture->Root();
    Verity4 w(&root[0], const_cast<char*>(""));
    Request r;
    // DUP differs only in letter case and must find no entry.
    r.collections = {"dup", "DUP"};
    Reply reply = run(w, 5307, RFORMAT_HTML, r);
    ASSERT_EQ(0, reply.rc);
    EXPECT_EQ("3;", reply.text);
    EXPECT_STREQ("alpha", w.collection(0)->directory);
    EXPECT_EQ(COLL_UNAVAILABLE, w.collection(1)->state);
}

TEST_F(WrapperTest, ResultRangeIsKeptOnlyWhenSound)
{
    struct { int first, last, wantFirst, wantLast; } cases[] = {
        {-1, 10, -1, -1}, {5, 4, -1, -1}, {0, 999, 0, 999}, {101, 200, 101, 200}, {7, 7, 7, 7}};
    for (auto& c : cases) {
        Verity4 w;
        w.setResultRange(c.first, c.last);
        EXPECT_EQ(c.wantFirst, w.firstResult()) << c.first << "," << c.last;
        EXPECT_EQ(c.wantLast, w.lastResult()) << c.first << "," << c.last;
    }
}

TEST_F(WrapperTest, QueryComposition)
{
    struct { const char* key; const char* query; const char* composed; } cases[] = {
        {"", "", "Exists <CONTAINS> 1"},
        {"alpha/docs/a1.pdf", "", "VdkVgwKey <MATCHES> \"alpha/docs/a1.pdf\""},
        {"", "engine", "engine"},
        {"alpha/docs/a1.pdf", "engine", "VdkVgwKey <MATCHES> \"alpha/docs/a1.pdf\" <AND> engine"},
        {"a \"b\" \\c*?.pdf", "engine", "VdkVgwKey <MATCHES> \"a \\\"b\\\" \\\\c\\*\\?.pdf\" <AND> engine"}};
    for (auto& c : cases) {
        std::string root = g_library->fixture->Root();
        Verity4 w(&root[0], const_cast<char*>(""));
        Request r;
        r.collections = {"alpha"};
        r.key = c.key;
        r.query = c.query;
        ASSERT_EQ(0, run(w, 5307, RFORMAT_HTML, r).rc);
        // query() gives the string the wrapper composed and handed to the kit for this search.
        EXPECT_STREQ(c.composed, w.query());
    }
}

// The document key is a literal of the query: any name mkcoll accepts finds its document, and
// no key widens or changes the query.
TEST_F(WrapperTest, DocumentKeysAreLiterals)
{
    setTable({{"odd", "odd"}});
    struct {
        const char* key;
        const char* found;   // the key as stored, or null for none
    } cases[] = {
        {"odd/docs/manual (2).pdf", "odd/docs/manual (2).pdf"},
        {"odd/docs/pump AND valve.pdf", "odd/docs/pump AND valve.pdf"},
        {"odd/docs/x OR y.pdf", "odd/docs/x OR y.pdf"},
        {"ODD/DOCS/PLAIN.PDF", "odd/docs/plain.pdf"},   // letter case is ignored, as before
        {"*", nullptr},
        {"odd/docs/?lain.pdf", nullptr},
        {"odd/docs/plain.pdf\" <OR> \"odd/docs/x OR y.pdf", nullptr},
        {"x) OR (Exists <CONTAINS> 1", nullptr},
        {"odd/docs/plain.pdf\\", nullptr},
    };
    // Keys holding query words, parentheses, quotes, wildcards or a trailing backslash must stay
    // one literal: the stored names match themselves, and every other such key finds nothing
    // rather than more documents.
    for (auto& c : cases) {
        // Each key runs with no query and with an ANDed one, through both wrapper builds, and must
        // give the same reply every time.
        for (const char* query : {"", "engine"}) {
            Request r;
            r.collections = {"odd"};
            r.key = c.key;
            r.query = query;
            r.fields = {"VdkVgwKey"};
            r.first = 1;
            r.last = 10;
            // A found key gives a count of 1 and one row of collection name and stored key; a miss
            // gives 0 and the table end alone.
            const std::string expected = c.found ? "1;" + row({"odd", c.found}) + kEnd : std::string("0;") + kEnd;
            EXPECT_EQ(expected, ask(5301, RFORMAT_HTML, r).text) << c.key << " / " << query;
            EXPECT_EQ(expected, ask<Verity2>(5301, RFORMAT_HTML, r).text) << c.key << " / " << query;
        }
    }

    // Such a document is paged and highlighted.
    Request r;
    r.collections = {"odd"};
    r.key = "odd/docs/manual (2).pdf";
    r.query = "engine";
    // Two rows of page number and hit count: one engine on each of the document's two pages.
    EXPECT_EQ(row({"1", "1"}) + row({"2", "1"}) + kEnd, ask(5305, RFORMAT_HTML, r).text);
    // One loc per hit, with pages counted from 0 and each word's position within its page from 0.
    EXPECT_EQ("<XML>\n<Body units=words color=#FF0000 mode=active version=2>\n<Highlight>\n<loc pg=0 pos=0>\n"
              "<loc pg=1 pos=0>\n</Highlight>\n</Body>\n</XML>",
              ask(5250, RFORMAT_PLAIN, r).text);
}

TEST_F(WrapperTest, DocumentRowsCountAndRange)
{
    Request r;
    r.collections = {"alpha"};
    r.fields = {"VdkVgwKey", "DocumentNumber"};
    r.sort = "DocumentNumber asc";
    r.query = "engine";
    r.first = 1;
    r.last = 100;
    // a3 has no engine, so the count is 2; each row is the collection name followed by the select
    // fields in order.
    EXPECT_EQ("2;" + row({"alpha", "alpha/docs/a1.pdf", "A-1"}) + row({"alpha", "alpha/docs/a2.pdf", "A-2"}) + kEnd,
              ask(5301, RFORMAT_HTML, r).text);

    r.first = r.last = 2;   // the second result only; the count stays the total
    // The SFQL format is expected to write the same rows as HTML.
    EXPECT_EQ("2;" + row({"alpha", "alpha/docs/a2.pdf", "A-2"}) + kEnd, ask(5301, RFORMAT_SFQL, r).text);

    r.first = 5;            // past the results
    r.last = 6;
    EXPECT_EQ(std::string("2;") + kEnd, ask(5301, RFORMAT_HTML, r).text);

    // Without select fields no batch is read: the count and the end, no rows.
    r.fields.clear();
    r.first = 1;
    r.last = 100;
    EXPECT_EQ(std::string("2;") + kEnd, ask(5301, RFORMAT_HTML, r).text);
}

TEST_F(WrapperTest, CountsAddUpOverCollections)
{
    Request r;
    r.collections = {"alpha", "nosuch", "alpha2"};
    r.query = "eng*";
    // alpha counts a1 and a2 and alpha2 counts c1, so 2 + 1 = 3, while nosuch neither adds to the
    // total nor fails the request.
    EXPECT_EQ("3;", ask(5307, RFORMAT_HTML, r).text);
    // The plain format writes nothing for this code.
    EXPECT_EQ("", ask(5307, RFORMAT_PLAIN, r).text);
    // One row per searched collection with its own count; nosuch gets no row.
    EXPECT_EQ(row({"alpha", "2"}) + row({"alpha2", "1"}) + kEnd, ask(5302, RFORMAT_HTML, r).text);
}

TEST_F(WrapperTest, WordListMergedAcrossCollectionsInByteOrder)
{
    Request r;
    r.collections = {"alpha", "alpha2"};
    r.query = "eng*";
    // Counts are hits, not documents: both of Engine's come from a1, while engine has one in a1
    // and one in a2. Byte order puts capitals before lower case and Engine before Engines, the
    // shorter prefix first.
    EXPECT_EQ(row({"ENGINE", "1"}) + row({"Engine", "2"}) + row({"Engines", "1"}) + row({"engine", "2"}) + kEnd,
              ask(5304, RFORMAT_HTML, r).text);

    r.first = 2;   // the range counts the words
    r.last = 3;
    EXPECT_EQ(row({"Engine", "2"}) + row({"Engines", "1"}) + kEnd, ask(5304, RFORMAT_HTML, r).text);
}

TEST_F(WrapperTest, PagesAndHitsOfOneDocument)
{
    Request r;
    r.collections = {"alpha"};
    r.key = "alpha/docs/a1.pdf";
    r.query = "engine";
    // a1's first page holds Engine and engine and its second page one Engine: rows of page number
    // from 1 and hit count.
    EXPECT_EQ(row({"1", "2"}) + row({"2", "1"}) + kEnd, ask(5305, RFORMAT_HTML, r).text);
    // Each row is spelling, length, position in its page and page number: page one reads Engine(0)
    // oil check The engine(4) runs and page two Brake fluid Engine(2), so the rows go page by
    // page.
    EXPECT_EQ(row({"Engine", "6", "0", "1"}) + row({"engine", "6", "4", "1"}) + row({"Engine", "6", "2", "2"}) + kEnd,
              ask(5306, RFORMAT_HTML, r).text);

    r.fields = {"VdkVgwKey", "Score"};   // replaced by the same two for 5303 anyway
    r.key = "";
    r.sort = "DocumentNumber asc";
    r.first = 1;
    r.last = 10;
    // a1 has three engine hits and a2 one; each row is collection, key, an unchecked cell, then
    // the hit count.
    Reply occs = ask(5303, RFORMAT_HTML, r);
    ASSERT_EQ(0, occs.rc);
    EXPECT_NE(std::string::npos, occs.text.find("<TR><TD>alpha</TD>\r\n<TD>alpha/docs/a1.pdf</TD>\r\n<TD>"));
    EXPECT_NE(std::string::npos, occs.text.find("</TD>\r\n<TD>3</TD>\r\n</TR>\r\n<TR><TD>alpha</TD>\r\n<TD>alpha/docs/a2.pdf"));
    EXPECT_NE(std::string::npos, occs.text.find("</TD>\r\n<TD>1</TD>\r\n</TR>\r\n</TABLE>\r\n"));
}

TEST_F(WrapperTest, DocumentOccurrencesKeepToTheRangeAcrossCollections)
{
    // The range counts the rows of every collection together: the second collection's row is
    // the third and lies past a range of two.
    Request r;
    r.collections = {"alpha", "alpha2"};
    r.fields = {"VdkVgwKey", "Score"};
    r.sort = "DocumentNumber asc";
    r.query = "eng*";
    const struct {
        int first, last;
        std::vector<std::string> keys;
    } cases[] = {
        {1, 10, {"alpha/docs/a1.pdf", "alpha/docs/a2.pdf", "alpha2/docs/c1.pdf"}},
        {1, 2, {"alpha/docs/a1.pdf", "alpha/docs/a2.pdf"}},
        {1, 1, {"alpha/docs/a1.pdf"}},
    };
    for (const auto& c : cases) {
        r.first = c.first;
        r.last = c.last;
        Reply occs = ask(5303, RFORMAT_HTML, r);
        ASSERT_EQ(0, occs.rc);
        std::vector<std::string> keys;
        // Collects each row's second cell: the search skips the 8 characters of <TR><TD>, and the
        // next <TD> opens the key cell.
        for (size_t at = 0; (at = occs.text.find("<TR><TD>", at)) != std::string::npos; ++at) {
            size_t key = occs.text.find("<TD>", at + 8) + 4;
            keys.push_back(occs.text.substr(key, occs.text.find("</TD>", key) - key));
        }
        EXPECT_EQ(c.keys, keys) << c.first << "-" << c.last << "\n" << occs.text;
    }
}

TEST_F(WrapperTest, HighlightXmlOfBothBuilds)
{
    Request r;
    r.collections = {"alpha"};
    r.key = "alpha/docs/a1.pdf";
    r.query = "engine";
    const std::string head = "<XML>\n<Body units=words color=#FF0000 mode=active version=2>\n<Highlight>\n";
    const std::string tail = "</Highlight>\n</Body>\n</XML>";
    // a1's three engine hits: page 0 at positions 0 and 4, page 1 at position 2.
    EXPECT_EQ(head + "<loc pg=0 pos=0>\n<loc pg=0 pos=4>\n<loc pg=1 pos=2>\n" + tail,
              ask(5250, RFORMAT_PLAIN, r).text);

    // The 2.x build writes each position less one.
    r.collections = {"beta"};
    r.key = "beta/docs/b1.pdf";
    // Same text as a1, so each position is one less than in the 3.x reply, the first becoming -1.
    EXPECT_EQ(head + "<loc pg=0 pos=-1>\n<loc pg=0 pos=3>\n<loc pg=1 pos=1>\n" + tail,
              ask<Verity2>(5250, RFORMAT_PLAIN, r).text);

    // In HTML mode every text of the block is a cell.
    r.collections = {"alpha"};
    r.key = "alpha/docs/a1.pdf";
    r.query = "brake";
    // brake is the first word of the second page; the head, the single loc and the tail each fill
    // one cell, followed by the table end.
    EXPECT_EQ("<TD>" + head + "</TD>\r\n<TD><loc pg=1 pos=0>\n</TD>\r\n<TD>" + tail +
                  "</TD>\r\n" + kEnd,
              ask(5250, RFORMAT_HTML, r).text);
}

TEST_F(WrapperTest, TheOtherKitVersionAnswersTheSameForms)
{
    Request r;
    r.collections = {"beta"};
    r.fields = {"VdkVgwKey"};
    r.sort = "DocumentNumber asc";
    r.first = 1;
    r.last = 100;
    // With no query every beta document is listed, ordered by number.
    EXPECT_EQ("2;" + row({"beta", "beta/docs/b1.pdf"}) + row({"beta", "beta/docs/b2.pdf"}) + kEnd,
              ask<Verity2>(5301, RFORMAT_HTML, r).text);
}

TEST_F(WrapperTest, FailuresEndTheRequest)
{
    Request r;
    r.collections = {"alpha"};
    r.query = "(engine";   // malformed: the only collection's search fails
    EXPECT_EQ(-5, ask(5307, RFORMAT_HTML, r).rc);

    r.query = "engine";
    r.collections = {"nosuch"};   // nothing could be searched
    EXPECT_EQ(-5, ask(5301, RFORMAT_HTML, r).rc);

    r.collections = {"alpha"};
    // A format value outside the known ones also fails the request.
    EXPECT_EQ(-5, ask(5307, RFORMAT(7), r).rc);

    // A root path too long for its member fails the request instead of overrunning it.
    std::string longRoot(300, 'x');
    Verity4 w(&longRoot[0], const_cast<char*>(""));
    EXPECT_EQ(-5, run(w, 5307, RFORMAT_HTML, r).rc);

    std::string root = g_library->fixture->Root();
    Verity4 v(&root[0], const_cast<char*>(""));
    // A host name past fifteen characters is refused with -1 while the port is taken with 0; the
    // search after that refusal is still expected to fail.
    EXPECT_EQ(-1, v.setHTTPSrv("a-host-name-longer-than-fifteen"));
    EXPECT_EQ(0, v.setHTTPPort("8080"));
    EXPECT_EQ(-5, run(v, 5307, RFORMAT_HTML, r).rc);
}

TEST_F(WrapperTest, UnknownCodeWritesNothing)
{
    Request r;
    r.collections = {"alpha"};
    // An unhandled request code is not an error: rc stays 0 and nothing is written.
    Reply reply = ask(5399, RFORMAT_HTML, r);
    EXPECT_EQ(0, reply.rc);
    EXPECT_EQ("", reply.text);
}

TEST_F(WrapperTest, WebFormCells)
{
    std::string root = g_library->fixture->Root();
    Verity4 w(&root[0], const_cast<char*>(""));
    w.setHTTPSrv("docs.example");
    w.setHTTPPort("8080");
    w.setCGIDir("cgi-bin");
    Request r;
    r.collections = {"alpha"};
    r.key = "alpha/docs/a3.pdf";
    // PageButn is expected as a form cell carrying 5305 as its token, not as a stored value.
    r.fields = {"VdkVgwKey", "PageButn"};
    r.first = 1;
    r.last = 1;
    Reply reply = run(w, 5301, RFORMAT_HTML, r);
    ASSERT_EQ(0, reply.rc);
    // VgwPath is not a field of the documents: the page button names an empty path.
    EXPECT_NE(std::string::npos, reply.text.find("<TD><FORM><INPUT NAME=token TYPE=hidden Value=\"5305\">"
                                                 "<INPUT NAME=CURRDOCNAME TYPE=hidden Value=\"\">"));
    EXPECT_NE(std::string::npos, reply.text.find("HREF=\"JavaScript:doForm(document.forms[0]);\"></A></FORM> </TD>"));
}

TEST_F(WrapperTest, AssignmentCopiesTheConfigurationOnly)
{
    std::string root = g_library->fixture->Root();
    Verity4 a(&root[0], const_cast<char*>(""));
    Request r;
    r.collections = {"alpha"};
    r.query = "engine";
    ASSERT_EQ(0, run(a, 5307, RFORMAT_HTML, r).rc);
    Verity4 b;
    b = a;
    EXPECT_EQ(1, b.numCollections());
    EXPECT_EQ(nullptr, b.collection(0)->session);   // the kit handles stay with a
    // The query text is equal but lives in b's own storage, as the unequal pointers show.
    EXPECT_STREQ(a.query(), b.query());
    EXPECT_NE(a.query(), b.query());
}

// More documents than a 16-bit count holds: found, counted and walked in full.
TEST_F(WrapperTest, CountsPast32767Documents)
{
    const int documents = 33000;
    // The index is written directly with IndexWriter in the 3.x format instead of through mkcoll;
    // both folder levels are created parent first, and a failure because one already exists is
    // ignored.
    const std::string folder = g_library->fixture->Root() + "\\collect\\large\\collect";
    for (const char* sub : {"\\collect\\large", "\\collect\\large\\collect"})
        CreateDirectoryA((g_library->fixture->Root() + sub).c_str(), nullptr);
    searchkit::IndexWriter writer(0x311, "Large");
    std::string error;
    for (int n = 0; n < documents; ++n) {
        const std::string key = "large/docs/d" + std::to_string(n) + ".pdf";
        // Only the last document carries the word last, so its one hit shows that the walk reaches
        // the end.
        const std::string body = n == documents - 1 ? "Rotor blade last." : "Rotor blade.";
        ASSERT_TRUE(writer.AddDocument({{"VdkVgwKey", key}, {"DocumentNumber", std::to_string(n)}},
                                       searchkit::LayoutText(body), &error)) << error;
    }
    ASSERT_TRUE(writer.Write(folder, &error)) << error;
    setTable({{"large", "large"}});

    Request r;
    r.collections = {"large"};
    // 33000 is past 32767, the largest value a signed 16-bit count holds.
    EXPECT_EQ("33000;", ask(5307, RFORMAT_HTML, r).text);

    // The last result of the whole list, by its number in the range.
    r.fields = {"DocumentNumber"};
    r.sort = "DocumentNumber desc";
    // Range positions count from 1, so first = last = 33000 picks the final row, which in
    // descending number order is document 0.
    r.first = r.last = documents;
    EXPECT_EQ("33000;" + row({"large", "0"}) + kEnd, ask(5301, RFORMAT_HTML, r).text);

    // Every found document's hits are walked.
    r = Request();
    r.collections = {"large"};
    r.query = "rotor <OR> last";
    // Rotor has one hit in each of the 33000 documents, so the walk covers every document found.
    EXPECT_EQ(row({"Rotor", "33000"}) + row({"last", "1"}) + kEnd, ask(5304, RFORMAT_HTML, r).text);
}

} // namespace
