// The local search request: the field reader, the reply header of highlight replies, and every
// search request code end to end through tessreq.exe --local against collections of both kit
// versions; the documents that the form's queries (from tessform.exe) find.
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "SearchFixture.h"
#include "LocalSearchRequest.h"
#include "TessarinApp.h"
#include "resource.h"

namespace {

class LocalApp : public CTessarinApp {
public:
    LocalApp() : CTessarinApp(NoStartMutex{}) { m_prefs.m_nDataSrc = 1; }
    int ShowPreferences() override { return IDCANCEL; }
};

FixtureDocument doc(const char* name, const char* number, const char* body)
{
    return FixtureDocument{name, std::string("DocumentNumber: ") + number + "\nDocumentTitle: " + name + "\n", body};
}

FixtureDocument part(const char* name, const char* number, const char* product, const char* type, const char* body)
{
    return FixtureDocument{name, std::string("DocumentNumber: ") + number + "\nDocumentTitle: " + name + "\nProductName: " +
                                     product + "\nDocumentType: " + type + "\n",
                           body};
}

// Two collections of the same documents, one per kit version, built once for the program.
class Library : public ::testing::Environment {
public:
    void SetUp() override
    {
        fixture = std::make_unique<SearchFixture>("localsearch");
        const std::vector<FixtureDocument> docs = {
            doc("d1", "N-1", "Engine oil check. The engine runs.\fBrake fluid. Engine stops."),
            doc("d2", "N-2", "Pump housing.\fSeal ring.\fThe engine drives the pump."),
            doc("d3", "N-3", "Valve seat. Spring.")};
        // Rotor and Stator parts: each word of the category searches stands in documents of both.
        const std::vector<FixtureDocument> parts = {
            part("r1", "R-1", "Rotor", "Guide", "The impeller blade."),
            part("r2", "R-2", "Rotor", "Manual", "The gasket seal."),
            part("r3", "R-3", "Rotor", "Guide", "The bearing."),
            part("s1", "S-1", "Stator", "Guide", "The impeller housing."),
            part("s2", "S-2", "Stator", "Manual", "The gasket ring.")};
        ok = fixture->Build(3, "parts", parts, &output) &&
             fixture->Build(3, "new", docs, &output) &&
             fixture->Build(2, "old", docs, &output) &&
             fixture->Build(3, "nostyle", docs, &output) &&
             fixture->Build(2, "extrastyle", docs, &output);
        // Collections whose style file and index disagree on the kit version.
        const std::string collect = fixture->Root() + "\\collect\\";
        CreateDirectoryA((collect + "extrastyle\\collect\\style").c_str(), nullptr);
        ok = ok && DeleteFileA((collect + "nostyle\\collect\\style\\vgwfsys.cfg").c_str()) &&
             CopyFileA((collect + "new\\collect\\style\\vgwfsys.cfg").c_str(),
                       (collect + "extrastyle\\collect\\style\\vgwfsys.cfg").c_str(), FALSE);
    }
    void TearDown() override { fixture.reset(); }
    std::unique_ptr<SearchFixture> fixture;
    bool ok = false;
    std::string output;
};
Library* g_library = static_cast<Library*>(::testing::AddGlobalTestEnvironment(new Library));

struct Answer {
    int exit = -1;
    std::string reply;    // standard output, from the reply's first byte on
    std::string errors;
};

Answer tessreq(const std::string& text, const std::string& root = std::string())
{
    Answer a;
    const std::string command = "\"" + SearchFixture::BinFolder() + "\\tessreq.exe\" --local \"" +
                                (root.empty() ? g_library->fixture->Root() : root) + "\" \"" + text + "\"";
    a.exit = SearchFixture::Run(command, &a.reply, &a.errors);
    // The wrapper traces its highlight routine on standard output, before the reply.
    const size_t xml = a.reply.find("<XML>");
    if (xml != std::string::npos)
        a.reply.erase(0, xml);
    return a;
}

std::string row(std::vector<std::string> cells)
{
    std::string s = "<TR>";
    for (auto& c : cells)
        s += "<TD>" + c + "</TD>\r\n";
    return s + "</TR>\r\n";
}

const std::string kEnd = "</TABLE>\r\n";
const std::string kFields12 =
    "12;VdkVgwKey;DocumentNumber;DocumentRevision;DocumentTitle;Score;DocumentType;DocumentFunction;"
    "ProductName;NumPages;EncryptOnCD;SubmitterEMail;LanguageCode;";

class LocalSearch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_library->ok) << g_library->output; }
};

TEST(LocalSearchFields, NextTokenReadsClosedFieldsOnly)
{
    LocalApp app;
    CLocalSearchRequest request("5307;", 5307, 0);
    CString field;
    ASSERT_TRUE(request.NextToken("5301;;a b;last", field));
    EXPECT_STREQ("5301", field);
    ASSERT_TRUE(request.NextToken(nullptr, field));
    EXPECT_STREQ("", field);          // an empty field
    ASSERT_TRUE(request.NextToken(nullptr, field));
    EXPECT_STREQ("a b", field);
    EXPECT_FALSE(request.NextToken(nullptr, field));   // no ";" closes "last"
    ASSERT_TRUE(request.NextToken("x;", field));        // a new text starts again
    EXPECT_STREQ("x", field);
    EXPECT_FALSE(request.NextToken(nullptr, field));
}

TEST_F(LocalSearch, EveryCodeWithEitherKit)
{
    struct Case {
        const char* text;   // %s: the collection
        std::string reply;
    } cases[] = {
        // The document count: no sort field is closed, so no query; every document counts.
        {"5307;1;%s;;MISC;HTML;0;1000;0;", "3;"},
        {"5307;1;%s;;MISC;HTML;0;1000;0;;engine", "2;"},
        // A query holding ";" reaches the wrapper whole ("engine runs" in a row).
        {"5307;1;%s;;MISC;HTML;0;1000;0;;engine;runs", "1;"},
        // A result page as the browser asks for it (here sorted by number to fix the order).
        {"5301;1;%s;;MISC;HTML;1;100;2;VdkVgwKey;DocumentNumber;DocumentNumber asc;engine",
         "2;" + row({"%s", "%s/docs/d1.pdf", "N-1"}) + row({"%s", "%s/docs/d2.pdf", "N-2"}) + kEnd},
        {"5301;1;%s;;MISC;html;2;100;1;DocumentNumber;DocumentNumber asc;engine", "2;" + row({"%s", "N-2"}) + kEnd},
        // The document information request: four fields, the key alone.
        {"5301;1;%s;%s/docs/d2.pdf;MISC;HTML;1;1;4;NumPages;ProductName;DocumentFunction;DocumentType;",
         "1;" + row({"%s", "3", "", "", ""}) + kEnd},
        // Word list: words from "eng" on, in byte order, with their hits.
        {"5304;1;%s;;MISC;HTML;;;0;;eng*", row({"Engine", "2"}) + row({"engine", "2"}) + kEnd},
        // Pages with hits of one document.
        {"5305;1;%s;%s/docs/d1.pdf;;HTML;;;0;;engine", row({"1", "2"}) + row({"2", "1"}) + kEnd},
    };
    for (const char* collection : {"new", "old"}) {
        for (const Case& c : cases) {
            char text[512];
            snprintf(text, sizeof text, c.text, collection, collection);
            std::string expected = c.reply;
            for (size_t at; (at = expected.find("%s")) != std::string::npos;)
                expected.replace(at, 2, collection);
            Answer a = tessreq(text);
            EXPECT_EQ(0, a.exit) << text << "\n" << a.errors;
            EXPECT_EQ(expected, a.reply) << text;
        }

        // Occurrences per document ("XML" selects HTML): key, score and the number of hits.
        const std::string name = collection;
        Answer a = tessreq("5303;1;" + name + ";;MISC;XML;1;10;0;DocumentNumber asc;brake");
        EXPECT_EQ(0, a.exit) << a.errors;
        EXPECT_EQ(0u, a.reply.find("<TR><TD>" + name + "</TD>\r\n<TD>" + name + "/docs/d1.pdf</TD>\r\n<TD>")) << a.reply;
        EXPECT_NE(std::string::npos, a.reply.find("</TD>\r\n<TD>1</TD>\r\n</TR>\r\n" + kEnd)) << a.reply;
    }
}

// The query that tessform.exe prints for its arguments, without the line end.
std::string formQuery(const std::string& args)
{
    std::string out, errors;
    const int exit = SearchFixture::Run("\"" + SearchFixture::BinFolder() + "\\tessform.exe\" " + args, &out, &errors);
    EXPECT_EQ(0, exit) << args << "\n" << errors;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The category filter narrows every operand of the query, whichever builder made it: the found
// documents (by number) of the form's rows, the query line and the filter alone.
TEST_F(LocalSearch, TheCategoryFilterNarrowsTheWholeQuery)
{
    struct Case {
        const char* form;   // tessform.exe's arguments
        std::vector<const char*> numbers;
    } cases[] = {
        {"--row1 text impeller --conn12 OR --row2 text gasket --categories Product=Rotor", {"R-1", "R-2"}},
        {"--row1 text gasket --conn12 OR --row2 text impeller --categories Product=Stator", {"S-1", "S-2"}},
        {"--line \"impeller full text or gasket full text\" --categories Product=Rotor", {"R-1", "R-2"}},
        {"--row1 text impeller --conn12 OR --row2 text gasket --conn23 OR --row3 text bearing "
         "--categories Product=Rotor,Type=Guide",
         {"R-1", "R-3"}},
        {"--row1 text impeller --conn12 OR --row2 text gasket --categories Product=Rotor,Product=Stator",
         {"R-1", "R-2", "S-1", "S-2"}},
        {"--row1 text impeller --conn12 AND --row2 text blade --categories Product=Rotor", {"R-1"}},
        {"--categories Type=Manual", {"R-2", "S-2"}},
    };
    for (const Case& c : cases) {
        std::string query = formQuery(c.form);
        std::string quoted;
        for (char ch : query)
            quoted += ch == '"' ? std::string("\\\"") : std::string(1, ch);
        Answer a = tessreq("5301;1;parts;;MISC;HTML;1;100;1;DocumentNumber;DocumentNumber asc;" + quoted);
        std::string expected = std::to_string(c.numbers.size()) + ";";
        for (const char* number : c.numbers)
            expected += row({"parts", number});
        EXPECT_EQ(0, a.exit) << query << "\n" << a.errors;
        EXPECT_EQ(expected + kEnd, a.reply) << c.form << "\n" << query;
    }
}

TEST_F(LocalSearch, HighlightReplyGetsTheViewersHeader)
{
    // tessreq runs with OpenTo 0: the mode is "passive". The 3.x build counts positions from
    // the page's first word, the 2.x build one less.
    const std::string tail = "</Highlight>\n</Body>\n</XML>";
    const std::string head = "<XML>\n<Body units=words color=#FF0000 mode=passive version=2>\n<Highlight>\n";
    Answer a = tessreq("5250;1;new;new/docs/d1.pdf;MISC;PLAIN;;;0;;engine");
    EXPECT_EQ(head + "<loc pg=0 pos=0>\n<loc pg=0 pos=4>\n<loc pg=1 pos=2>\n" + tail, a.reply);
    a = tessreq("5250;1;old;old/docs/d1.pdf;MISC;PLAIN;;;0;;engine");
    EXPECT_EQ(head + "<loc pg=0 pos=-1>\n<loc pg=0 pos=3>\n<loc pg=1 pos=1>\n" + tail, a.reply);

    // The first collection's kit version decides for the whole request.
    a = tessreq("5250;2;new;old;old/docs/d1.pdf;MISC;PLAIN;;;0;;engine");
    EXPECT_EQ(head + "<loc pg=0 pos=0>\n<loc pg=0 pos=4>\n<loc pg=1 pos=2>\n" + tail, a.reply);

    // Several documents: only the first block's header is rewritten.
    a = tessreq("5250;1;new;;MISC;PLAIN;;;0;;engine <AND> pump");
    EXPECT_EQ(head + "<loc pg=0 pos=0>\n<loc pg=2 pos=1>\n<loc pg=2 pos=4>\n" + tail, a.reply);
    a = tessreq("5250;1;new;;MISC;PLAIN;;;0;;brake <OR> pump");
    EXPECT_EQ(0u, a.reply.find(head));
    EXPECT_NE(std::string::npos, a.reply.find(tail + "<XML>\n<Body units=words color=#FF0000 mode=active version=2>"));
}

TEST_F(LocalSearch, FailuresAreFailedRequests)
{
    struct Case {
        const char* text;
        const char* message;   // expected on standard error, or null for none
    } cases[] = {
        {"5302;1;new;;MISC;HTML;;;0;", "Invalid token encountered: 5302"},
        {"5306;1;new;;MISC;HTML;;;0;;engine", "Invalid token encountered: 5306"},
        {"5301;1;new;;MISC;HTML;1;100", nullptr},                 // the count field is not closed
        {"5301;2;new", nullptr},                                   // the second name is missing
        {"5307;1;nosuch;;MISC;HTML;0;1000;0;", nullptr},          // no such collection
        {"5301;1;new;;MISC;HTML;1;100;1;VdkVgwKey;;(engine", nullptr},   // malformed query
        // The style file and the index disagree on the kit version: the collection is refused
        // instead of being read by the other version's code.
        {"5250;1;nostyle;nostyle/docs/d1.pdf;MISC;PLAIN;;;0;;engine", nullptr},
        {"5250;1;extrastyle;extrastyle/docs/d1.pdf;MISC;PLAIN;;;0;;engine", nullptr},
    };
    for (const Case& c : cases) {
        Answer a = tessreq(c.text);
        EXPECT_NE(0, a.exit) << c.text;
        EXPECT_EQ("", a.reply) << c.text;
        EXPECT_NE(std::string::npos, a.errors.find("execute=0")) << c.text << "\n" << a.errors;
        if (c.message)
            EXPECT_NE(std::string::npos, a.errors.find(c.message)) << a.errors;
        else
            EXPECT_EQ(std::string::npos, a.errors.find("message ")) << c.text << "\n" << a.errors;
    }

    // A library root too long for the wrapper's path fails cleanly.
    Answer a = tessreq("5307;1;new;;MISC;HTML;0;1000;0;", g_library->fixture->Root() + "\\" + std::string(260, 'r'));
    EXPECT_NE(0, a.exit);
    EXPECT_EQ("", a.reply);
}

// The wrapper allocates by the counts before it reads a name: a count is believed only as far
// as the text holds the names it counts.
TEST_F(LocalSearch, CountsBeyondTheNamesPresentAreRefusedBeforeAnythingIsHeld)
{
    LocalApp app;
    app.m_prefs.m_strRootPath = g_library->fixture->Root().c_str();
    {
        std::unique_ptr<CServerRequest> list(CreateServerRequest("5270;;;"));   // fills the collection table
        ASSERT_TRUE(list && list->Execute() == 1);
    }
    struct Case {
        const char* text;
        int execute;
    } cases[] = {
        {"5301;30000000;new;;MISC;HTML;1;10;0;;engine", REQ_FAILED},   // 2.3 GB of collection records
        {"5301;2147483647;new;", REQ_FAILED},
        {"5307;3;new;old;;MISC;HTML;0;1000;0;", REQ_FAILED},           // one name short
        {"5307;2;new;old;;MISC;HTML;0;1000;0;", REQ_OK},               // as many names as counted
        {"5301;1;new;;MISC;HTML;1;10;30000;VdkVgwKey;;engine", REQ_FAILED},
        {"5301;1;new;;MISC;HTML;1;10;3;VdkVgwKey;;engine", REQ_FAILED},  // two closed fields left
        {"5301;1;new;;MISC;HTML;1;10;2;VdkVgwKey;Score;", REQ_OK},
    };
    for (const Case& c : cases) {
        const DWORD start = GetTickCount();
        CLocalSearchRequest request(c.text, atoi(c.text), 0);
        EXPECT_EQ(c.execute, request.Execute()) << c.text;
        EXPECT_LT(GetTickCount() - start, 1000u) << c.text;
    }
}

TEST_F(LocalSearch, AQueryTheKitRefusesIsToldApartFromAFailedRequest)
{
    LocalApp app;
    app.m_prefs.m_strRootPath = g_library->fixture->Root().c_str();
    {
        std::unique_ptr<CServerRequest> list(CreateServerRequest("5270;;;"));   // fills the collection table
        ASSERT_TRUE(list && list->Execute() == 1);
    }
    // What the form and the query line make of terms the engine cannot take, over both kits.
    const std::string page = "5301;1;%s;;MISC;HTML;1;100;1;VdkVgwKey;Score desc;";
    struct Case {
        const char* query;
        UINT failure;   // the failure message; 0 for a query that is searched
    } cases[] = {
        {"(<MANY>((turbine)", IDS_QUERY_NOT_ACCEPTED},
        {"(<MANY>turbine)))", IDS_QUERY_NOT_ACCEPTED},
        {"(<MANY>AND OR NEAR)", IDS_QUERY_NOT_ACCEPTED},
        {"(<MANY><turbine>)", IDS_QUERY_NOT_ACCEPTED},
        {"(<MANY>AND <AND> <MANY>OR <OR> <MANY>NEAR <NEAR/8> <MANY>NOT)", IDS_QUERY_NOT_ACCEPTED},
        {"(<MANY>engine <NEAR/abc> <MANY>oil)", IDS_QUERY_NOT_ACCEPTED},
        {"(<MANY>engine <NEAR/8> <MANY>oil)", 0},
        {"(<MANY>engine)", 0},
    };
    for (const char* collection : {"new", "old"}) {
        for (const Case& c : cases) {
            CString text;
            text.Format(page.c_str(), collection);
            text += c.query;
            CLocalSearchRequest request(text, 5301, 0);
            EXPECT_EQ(c.failure ? REQ_FAILED : REQ_OK, request.Execute()) << collection << ": " << c.query;
            EXPECT_EQ(c.failure, request.GetFailureMessage()) << collection << ": " << c.query;
        }
    }
    // A collection whose folder the library lacks is no fault of the query, nor of the service:
    // so it is when a title of the collection list holds ";" and leaves a piece of itself as
    // the folder of a collection.
    for (const char* folder : {"nosuch", " library"}) {
        CString text;
        text.Format(page.c_str(), folder);
        text += "(<MANY>engine)";
        CLocalSearchRequest missing(text, 5301, 0);
        EXPECT_EQ(REQ_FAILED, missing.Execute()) << folder;
        EXPECT_EQ(UINT(IDS_COLLECTION_FOLDER_MISSING), missing.GetFailureMessage()) << folder;
    }
}

} // namespace
