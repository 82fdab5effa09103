// The search subsystem's rules that need no window: reply readers, the form's query, the result
// list's matching and ordering, the status line.
#include <gtest/gtest.h>
#include "CollectionRecord.h"
#include "DocumentInfoDlg.h"
#include "FormQuery.h"
#include "HTMLParser.h"
#include "ResultList.h"
#include "ResultPage.h"
#include "ReplyNumber.h"
#include "ResultStatus.h"
#include "ServerRequest.h"
#include <string>
#include <vector>
#include "AllocationFault.h"
#include "resource.h"

namespace {

// The text the result list shows in a column of the record's row.
CString cellText(DocumentRecord* record, int column) {
    // The buffer starts as an empty string and its size is passed along, so ResultCellText knows
    // how much room it has. The CString copies the text out before the array goes out of scope.
    char text[256] = "";
    ResultCellText(record, column, text, sizeof text);
    return CString(text);
}

// One reply row with Tessarin's thirteen cells, as the search services write it.
std::string row(const std::string& collection, const std::string& key, const std::string& number,
                const std::string& title, const std::string& score, const std::string& pages = "12") {
    // The reader takes cells by position, so their order here is the reply's layout. The key is
    // second, the number third, the title fifth, the score sixth and the page count tenth. The
    // fixed cells give every row the same revision, categories, submitter and language, which
    // RowsBecomeRecordsInReplyOrderWithFieldsCut checks field by field.
    const std::string cells[] = {collection, key, number, "B", title, score, "Guide", "Reference", "Router",
                                 pages, "0", "docs@example.org", "EN"};
    std::string r = "<TR>";
    // Each cell ends with CRLF and the row with "</TR>" and CRLF, so the reader sees line breaks
    // between cells and rows. Callers add the "N;" total in front and "</TABLE>" behind.
    for (const std::string& c : cells) r += "<TD>" + c + "</TD>\r\n";
    return r + "</TR>\r\n";
}

// The records of a reply page, read by its length, and the rows it held.
struct PageRead {
    std::vector<std::unique_ptr<DocumentRecord>> records;
    int rows = 0;
};
// ReadResultPage gets the reply's pointer and length rather than a C string, so NUL bytes inside a
// std::string reach the reader. Each record's ownership passes to the vector through the callback.
// The returned row count can exceed the records kept when damaged rows are left out.
PageRead readPage(const std::string& reply, const CollectionRecord& collection) {
    PageRead page;
    page.rows = ReadResultPage(reply.data(), reply.size(), collection,
                               [&](std::unique_ptr<DocumentRecord> r) { page.records.push_back(std::move(r)); });
    return page;
}

std::vector<CollectionRecord> readCollections(const std::string& reply, bool withDescriptions) {
    std::vector<CollectionRecord> records;
    // Records arrive by const reference and are copied into the vector. The expectation ties the
    // returned count to the records actually delivered, so the reader cannot count a record it
    // never handed over.
    int read = ReadCollectionList(reply.data(), reply.size(), withDescriptions,
                                  [&](const CollectionRecord& r) { records.push_back(r); });
    EXPECT_EQ(read, (int)records.size());
    return records;
}

TEST(HtmlCells, RowsAndCellsAreCountedByTheirOpeningMarkers) {
    // The "3;" in front is the reply's total. The "</TABLE>" and line breaks after the last row
    // show that the parser must stop at row and cell markers and not at line ends.
    const CString reply =
        "3;<TR><TD>a1</TD><TD>a2</TD><TD>a3</TD><TD>a4</TD></TR>\r\n"
        "<TR><TD>b1</TD><TD>b2</TD><TD>b3</TD><TD>b4</TD></TR>\r\n"
        "<TR><TD>c1</TD><TD>c<td>x</td></TD><TD>c3</TD><TD>c4</TD></TR>\r\n</TABLE>\r\n";
    CHTMLParser parser;
    // Rows and columns count from one, and row 0 reads the same cell as row 1. The third row's
    // second cell holds a lower-case pair of markers, so only upper-case "<TD>" opens a cell.
    struct Case { short row, column; const char* cell; } cases[] = {
        {2, 3, "b3"}, {1, 1, "a1"}, {0, 1, "a1"}, {3, 4, "c4"},
        {4, 1, ""},            // no fourth row
        {2, 5, ""},            // no fifth cell
        {3, 2, "c<td>x</td>"}, // a lower-case marker is text
    };
    // The row and column are streamed on failure so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(CString(c.cell), parser.GetCell(reply, c.row, c.column)) << c.row << "," << c.column;
    // A row without its end gives nothing, even with complete cells.
    EXPECT_EQ(CString(), parser.GetCell("<TR><TD>x</TD>", 1, 1));
}

TEST(HtmlCells, NoMemoryForACellIsReportedByTheParserOrTheDocumentInformationAndNothingEscapes) {
    const char reply[] = "1;<TR><TD>manuals</TD><TD>12</TD><TD>Router</TD><TD>Reference</TD><TD>Guide</TD></TR>\r\n";
    // The report's text is the English library's.
    char path[MAX_PATH];
    // The English resource library is found from the test executable's own path: the file name is
    // cut off, then one more folder. "\bin\TessEnu.dll" is looked up beside that folder.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string bin(path);
    bin = bin.substr(0, bin.rfind('\\'));
    HMODULE library = LoadLibraryA((bin.substr(0, bin.rfind('\\')) + "\\bin\\TessEnu.dll").c_str());
    ASSERT_TRUE(library);
    // The current resource handle is kept so it can be put back once the test ends.
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(library);
    DocumentRecord record{};
    std::vector<fw::MessageBoxCall> shown;
    // The hook records each message box instead of showing it and answers IDOK, so the failure
    // reports can be counted and read without a window.
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    long allocations = 0;
    {
        // The dialog is built before watching starts, so only the allocations made by ReadDetails
        // are counted.
        CDocumentInfoDlg dlg(nullptr, record);
        // Watch(0) lets every allocation through. Stop returns how many were made, and that count
        // bounds the loop that follows.
        allocfault::Watch(0);
        // The length leaves out the array's terminating NUL, so only the reply's characters are
        // read.
        int read = dlg.ReadDetails(reply, int(sizeof reply - 1));
        allocations = allocfault::Stop();
        EXPECT_EQ(1, read);
        EXPECT_EQ(CString("12"), dlg.m_strPages);
    }
    EXPECT_GT(allocations, 0);
    // Each allocation in turn fails: one report says where, and the dialog keeps what it read.
    int parserReports = 0;
    // Watch(failing) makes the allocation with that index fail. Running every index from 1 to the
    // counted total makes each allocation of the clean run fail once.
    for (long failing = 1; failing <= allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        shown.clear();
        CDocumentInfoDlg dlg(nullptr, record);
        allocfault::Watch(failing);
        int read = -1;
        EXPECT_NO_THROW(read = dlg.ReadDetails(reply, int(sizeof reply - 1)));
        allocfault::Stop();
        EXPECT_EQ(1u, shown.size());
        // Skipping ahead keeps an empty vector from being indexed after the size check has already
        // failed.
        if (shown.empty()) continue;
        EXPECT_EQ((UINT)IDS_NO_MEMORY_AT, shown[0].id);
        const std::string text(shown[0].text);
        // The report's text says where the memory ran out: the cell parser or the dialog itself.
        // Exactly one of the two must appear.
        bool byParser = text.find("(HTMLParser, line ") != std::string::npos;
        EXPECT_TRUE(byParser || text.find("(DocumentInfoDlg, line ") != std::string::npos) << text;
        // The parser's report leaves that one value empty and the rest read.
        EXPECT_EQ(byParser ? 1 : 0, read) << text;
        parserReports += byParser;
    }
    // The hook is removed and the resource handle restored before the library is freed, so no
    // later test reaches either through them.
    fw::SetMessageBoxHook(nullptr);
    AfxSetResourceHandle(previous);
    FreeLibrary(library);
    // At least one failing allocation must have fallen inside the parser. This shows the parser's
    // own report path actually ran.
    EXPECT_GT(parserReports, 0);
}

TEST(ResultPages, RowsBecomeRecordsInReplyOrderWithFieldsCut) {
    CollectionRecord collection;
    // The collection's address and path are copied into every record read for it.
    strcpy(collection.address, "10.1.2.3:10");
    strcpy(collection.name, "manuals");
    // The 200-character path, like the long title and number below, is cut when copied into the
    // record.
    std::string longPath(200, 'p');
    strcpy(collection.path, longPath.c_str());
    std::string title(150, 't'), number(40, 'n');
    // The second row leaves its score and page cells empty.
    std::string reply = "2;" + row("manuals", "manuals/docs/a.pdf", number, title, "0.875") +
                        row("manuals", "manuals/docs/b.pdf", "N-2", "Second", "", "") + "</TABLE>\r\n";
    PageRead page = readPage(reply, collection);
    EXPECT_EQ(2, page.rows);
    const auto& records = page.records;
    ASSERT_EQ(2u, records.size());
    const DocumentRecord& a = *records[0];
    EXPECT_STREQ("manuals/docs/a.pdf", a.VdkVgwKey);
    // The title keeps 99 characters, the number 29 and the collection path 99; the surplus is
    // dropped without failing the row.
    EXPECT_EQ(std::string(99, 't'), a.DocumentTitle);
    EXPECT_EQ(std::string(29, 'n'), a.DocumentNumber);
    EXPECT_STREQ("B", a.DocumentRevision);
    EXPECT_FLOAT_EQ(0.875f, a.Score);
    EXPECT_EQ(12, a.NumPages);
    EXPECT_STREQ("Guide", a.DocumentType);
    EXPECT_STREQ("Reference", a.DocumentFunction);
    EXPECT_STREQ("Router", a.ProductName);
    EXPECT_STREQ("docs@example.org", a.SubmitterEMail);
    EXPECT_STREQ("EN", a.LanguageCode);
    EXPECT_STREQ("10.1.2.3:10", a.CollectionAddress);
    EXPECT_EQ(std::string(99, 'p'), a.CollectionPath);
    // A freshly read record holds no hit list.
    EXPECT_EQ(nullptr, a.HitData);
    // Empty score and page cells read as zero.
    EXPECT_STREQ("Second", records[1]->DocumentTitle);
    EXPECT_EQ(0.0f, records[1]->Score);
    EXPECT_EQ(0, records[1]->NumPages);
    // Column 0 shows the score with two decimals, so an empty score cell displays as "0.00".
    EXPECT_EQ(CString("0.00"), cellText(records[1].get(), 0));

    // Blank lines between rows are skipped; the count alone gives no record.
    std::string spaced = "1;" + row("m", "k", "1", "T", "1") + "\r\n\n\n</TABLE>\r\n";
    EXPECT_EQ(1u, readPage(spaced, collection).records.size());
    // A reply with total 0 and no rows yields a row count of zero.
    EXPECT_EQ(0, readPage("0;</TABLE>\r\n", collection).rows);
}

TEST(ResultPages, ADamagedRowIsLeftOutAloneAndStillCountsAsARowOfThePage) {
    CollectionRecord collection;
    strcpy(collection.name, "manuals");
    struct Case {
        const char* what;
        std::string title, score, pages;
    } cases[] = {
        {"a NUL in the title", std::string("Sec\0ond", 7), "1.5", "12"},
        {"a NUL in the end of a cell", std::string("Second</TD>\0", 12), "1.5", "12"},
        {"a page count beyond 32 bits", "Second", "1.5", "99999999999"},
        {"a negative page count", "Second", "1.5", "-3"},
        {"a page count that is no number", "Second", "1.5", "12 pages"},
        {"a score beyond a float", "Second", "1e99", "12"},
        {"a score that is no number", "Second", "nan", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the middle row is damaged. It sits between two sound rows, which shows the rows on
        // both sides are still read, in order.
        std::string reply = "3;" + row("manuals", "a.pdf", "1", "First", "2.5") + row("manuals", "b.pdf", "2", c.title, c.score, c.pages) +
                            row("manuals", "c.pdf", "3", "Third", "0.5") + "</TABLE>\r\n";
        PageRead page = readPage(reply, collection);
        // The damaged row still counts toward the page's rows, though no record comes of it.
        EXPECT_EQ(3, page.rows);
        ASSERT_EQ(2u, page.records.size());
        EXPECT_STREQ("a.pdf", page.records[0]->VdkVgwKey);
        EXPECT_STREQ("c.pdf", page.records[1]->VdkVgwKey);
        EXPECT_STREQ("Third", page.records[1]->DocumentTitle);
    }
    // The largest page count that fits is read as it stands.
    PageRead big = readPage("1;" + row("manuals", "a.pdf", "1", "First", "0.25", "2147483647"), collection);
    ASSERT_EQ(1u, big.records.size());
    EXPECT_EQ(2147483647, big.records[0]->NumPages);
}

TEST(ResultPages, TheTotalStandsInFrontOfTheFirstSemicolonAndMustFit) {
    struct Case {
        std::string reply;
        bool read;
        int32_t total;
    } cases[] = {
        {"250;<TR><TD>x</TD>", true, 250},
        {"0;</TABLE>\r\n", true, 0},
        {"<TR><TD>no count</TD></TR>", true, 0},   // no ";": no count
        {"17;", true, 17},
        {"2147483647;", true, 2147483647},
        {"2147483648;", false, 0},
        {"99999999999;<TR>", false, 0},
        {"-5;", false, 0},
        {std::string("1\0" "2;", 4), false, 0},
        {";<TR>", false, 0},
    };
    for (const Case& c : cases) {
        // -99 marks the output as untouched. A refused total must leave it as it was.
        int32_t total = -99;
        // The reply is passed by pointer and length, so the embedded NUL case reaches the reader.
        // Text without any ";" still reads as true, with a total of 0.
        EXPECT_EQ(c.read, ReadReplyTotal(c.reply.data(), c.reply.size(), &total)) << c.reply;
        EXPECT_EQ(c.read ? c.total : -99, total) << c.reply;
    }
}

TEST(ReplyNumbers, ANumberThatDoesNotFitOrIsNoNumberIsDamaged) {
    struct Count {
        std::string text;
        bool read;
        int32_t value;
    } counts[] = {
        {"0", true, 0},           {"42", true, 42},         {" 42\r\n", true, 42},   {"00000000000012", true, 12},
        {"2147483647", true, 2147483647},                   {"2147483648", false, 0}, {"99999999999", false, 0},
        {"4294967297", false, 0}, {"-1", false, 0},         {"+1", false, 0},         {"", false, 0},
        {"  ", false, 0},         {"12abc", false, 0},      {"1 2", false, 0},        {std::string("1\0", 2), false, 0},
    };
    for (const Count& c : counts) {
        // As with totals, -99 shows a refused count leaves the output untouched.
        int32_t value = -99;
        EXPECT_EQ(c.read, ReadReplyCount(c.text.data(), c.text.size(), &value)) << "[" << c.text << "]";
        EXPECT_EQ(c.read ? c.value : -99, value) << "[" << c.text << "]";
    }
    struct Fraction {
        const char* text;
        bool read;
        float value;
    } fractions[] = {
        {"0.875", true, 0.875f}, {" 2.25 ", true, 2.25f}, {"3", true, 3.0f}, {"", false, 0},
        {"1e39", false, 0},      {"nan", false, 0},       {"inf", false, 0}, {"1.5x", false, 0},
    };
    for (const Fraction& f : fractions) {
        // The -99 starting value checks that a refused fraction writes nothing.
        float value = -99;
        EXPECT_EQ(f.read, ReadReplyFraction(f.text, strlen(f.text), &value)) << f.text;
        EXPECT_EQ(f.read ? f.value : -99.0f, value) << f.text;
    }
    // A sum of counts that does not fit is refused and leaves the total as it was.
    int32_t total = 2147483600;
    EXPECT_TRUE(AddReplyCount(&total, 47));
    EXPECT_EQ(2147483647, total);
    EXPECT_FALSE(AddReplyCount(&total, 1));
    EXPECT_EQ(2147483647, total);
}

TEST(CollectionLists, RecordsAreReadFieldByFieldInTheirPlaces) {
    // With descriptions, a record is "[address];port;name;path;description;". The third field
    // becomes the name and the fifth the path. The address and port are joined as "address:port".
    auto titled = readCollections("[0.0.0.0];0;manuals;manuals;Product manuals;", true);
    ASSERT_EQ(1u, titled.size());
    EXPECT_STREQ("0.0.0.0:0", titled[0].address);
    EXPECT_STREQ("manuals", titled[0].name);
    EXPECT_STREQ("Product manuals", titled[0].path);
    EXPECT_EQ(0, titled[0].selected);

    // Without descriptions, a record has four fields: the third is the name and the fourth the
    // path.
    auto plain = readCollections("[0.0.0.0];0;Manuals;manuals;", false);
    ASSERT_EQ(1u, plain.size());
    EXPECT_STREQ("Manuals", plain[0].name);
    EXPECT_STREQ("manuals", plain[0].path);

    // The port is cut to two bytes, the address to twelve.
    auto cut = readCollections("[192.168.100.200];10243;notes;notes;Notes;", true);
    ASSERT_EQ(1u, cut.size());
    EXPECT_STREQ("192.168.100.:10", cut[0].address);

    // An empty field stays in its place: the name is not taken for the port.
    auto empty = readCollections("[1.2.3.4];;guides;;Field guides;[1.2.3.4];80;notes;notes;;", true);
    ASSERT_EQ(2u, empty.size());
    // An empty port still leaves the colon after the address.
    EXPECT_STREQ("1.2.3.4:", empty[0].address);
    EXPECT_STREQ("guides", empty[0].name);
    EXPECT_STREQ("Field guides", empty[0].path);
    EXPECT_STREQ("notes", empty[1].name);
    EXPECT_STREQ("", empty[1].path);

    // Records on lines of their own; a record cut short by the reply's end is dropped.
    auto lines = readCollections("[a];1;one;One;\r\n[b];2;two;Two;\r\n[c];3;three", false);
    ASSERT_EQ(2u, lines.size());
    EXPECT_STREQ("two", lines[1].name);
    // A reply with no "[" holds no record, so an error reply gives an empty list.
    EXPECT_TRUE(readCollections("<ERROR>", true).empty());
}

TEST(CollectionLists, ADamagedRecordIsLeftOutAndTheRecordsAfterItAreRead) {
    // Every case puts this sound record after the damaged text, so recovery shows as "notes" alone
    // being read.
    const std::string notes = "[1.2.3.4];80;notes;notes;Notes;";
    struct Case {
        const char* what;
        std::string reply;
        std::vector<std::string> names;
    } cases[] = {
        {"a NUL in the first name", std::string("[1.2.3.4];80;man\0uals;manuals;Manuals;", 38) + notes, {"notes"}},
        {"a NUL in the address", std::string("[1.2\0.3.4];80;manuals;manuals;Manuals;", 38) + notes, {"notes"}},
        {"a record cut by the next one", "[1.2.3.4];80;manu" + notes, {"notes"}},
        {"an address without its end", "[1.2.3.4;80;manuals;manuals;Manuals;" + notes, {"notes"}},
        {"a record cut by the reply's end", notes + "[1.2.3.4];80;manuals;man", {"notes"}},
        {"a NUL behind the last record", notes + std::string("\0\0", 2), {"notes"}},
        {"text without \"[\"", "Collections: manuals, notes", {}},
        {"a cut record alone", "[1.2.3.4];80;manuals", {}},
        {"a lone bracket", "[", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // Only the names are compared, which is enough to show which records survived and in what
        // order.
        for (const CollectionRecord& r : readCollections(c.reply, true)) names.push_back(r.name);
        EXPECT_EQ(c.names, names) << c.what;
    }
}

class FormQueries : public ::testing::Test {
protected:
    // The query words are loaded anew for each test and used both to fill the form and by
    // BuildFormQuery.
    void SetUp() override { words = FormQueryWords::Load(); }
    // Rows as (field, term), the connectors between them, mode 2 and distance 8 unless set.
    FormQuery build(std::initializer_list<std::pair<const char*, const char*>> rows,
                    std::initializer_list<const char*> connectors = {}, int mode = 2, const char* filter = "") {
        FormQueryInput input;
        input.multiSearchWords = mode;
        // The distance is given as text and shows up in the near operator, as in "<NEAR/8>".
        input.nearDistance = "8";
        input.categoryFilter = filter;
        int k = 0;
        for (auto& r : rows) {
            input.fields[k] = field(r.first);
            input.terms[k++] = r.second;
        }
        // Rows not given keep the full-text field, with their terms left as the input's defaults.
        for (; k < 4; ++k) input.fields[k] = words.fullText;
        k = 0;
        // Any connector name other than "AND" or "OR" stands for the near word. Connectors not
        // given default to AND.
        for (const char* c : connectors) input.connectors[k++] = !strcmp(c, "AND") ? words.andWord : !strcmp(c, "OR") ? words.orWord : words.nearWord;
        for (; k < 3; ++k) input.connectors[k] = words.andWord;
        return BuildFormQuery(input, words);
    }
    CString field(const char* name) {
        // Any field name other than "text" or "title" selects the document number.
        return !strcmp(name, "text") ? words.fullText : !strcmp(name, "title") ? words.title : words.number;
    }
    FormQueryWords words;
};

TEST_F(FormQueries, RowsJoinInTheQueryLanguage) {
    struct Case {
        FormQuery q;
        const char* text;
    } cases[] = {
        {build({{"text", "engine"}}), "(<MANY>engine)"},
        {build({{"text", "engine"}, {"text", "oil"}}, {"AND"}), "(<MANY>engine <SENTENCE> <MANY>oil)"},
        {build({{"text", "engine"}, {"title", "manual"}}, {"AND"}),
         "(<MANY>engine AND <FILTER>(DocumentTitle <CONTAINS> manual))"},
        {build({{"text", "engine"}, {"text", "oil"}}, {"NEAR"}), "(<MANY>engine<NEAR/8> <MANY>oil)"},
        {build({{"text", "eng*"}}), "(*<MANY>eng*)"},
        {build({{"text", "*eng"}}), "(<MANY>*eng*)"},
        {build({{"number", "A-12*"}, {"text", ""}, {"title", "guide"}}, {"AND", "OR"}),
         "(<FILTER>(DocumentNumber <CONTAINS> A 12*) OR <FILTER>(DocumentTitle <CONTAINS> guide))"},
        // Two words with a wildcard at the end are no wildcard term.
        {build({{"text", "oil pump*"}}), "(<MANY>oil pump*)"},
        {build({{"text", "oil-pump*"}}), "(<MANY>oil pump*)"},
        // Mode 0 joins full-text rows with AND, modes 1 and 3 with their proximity words.
        {build({{"text", "a"}, {"text", "b"}}, {"AND"}, 0), "(<MANY>a AND <MANY>b)"},
        {build({{"text", "a"}, {"text", "b"}}, {"AND"}, 1), "(<MANY>a <PARAGRAPH> <MANY>b)"},
        {build({{"text", "a"}, {"text", "b"}}, {"AND"}, 3), "(<MANY>a <PHRASE> <MANY>b)"},
        {build({{"text", "a"}, {"text", "b"}}, {"OR"}), "(<MANY>a OR <MANY>b)"},
        // A first empty row: the second row starts the query without a connector.
        {build({{"text", ""}, {"text", "b"}}, {"OR"}), "(<MANY>b)"},
        // The category filter: alone, after a full-text term, after a title term, and after
        // operands joined by OR, which it narrows all together.
        {build({}, {}, 2, "<FILTER>(ProductName <CONTAINS> Router)"), "(<FILTER>(ProductName <CONTAINS> Router))"},
        {build({{"text", "oil"}}, {}, 2, "F"), "((<MANY>oil) <AND> F)"},
        {build({{"title", "guide"}}, {}, 2, "F"), "((<FILTER>(DocumentTitle <CONTAINS> guide)) <AND> F)"},
        {build({{"text", "a"}, {"text", "b"}, {"title", "c"}}, {"OR", "AND"}, 2, "F"),
         "((<MANY>a OR <MANY>b AND <FILTER>(DocumentTitle <CONTAINS> c)) <AND> F)"},
    };
    for (const Case& c : cases) {
        // Every case must build as a real query before its text is compared.
        EXPECT_EQ(FormQuery::Query, c.q.status) << c.text;
        EXPECT_EQ(CString(c.text), c.q.text);
    }
}

TEST_F(FormQueries, AnEmptyFormIsEmptyAndBrokenParenthesesAreRefused) {
    // A form with no terms and no filter is Empty and yields no text.
    FormQuery empty = build({});
    EXPECT_EQ(FormQuery::Empty, empty.status);
    EXPECT_EQ(CString(), empty.text);
    // An opening parenthesis without its closing one, and an empty pair, are refused, and a
    // refused query carries no text.
    for (const char* term : {"a()", "(", "()"}) {
        FormQuery refused = build({{"text", term}});
        EXPECT_EQ(FormQuery::Refused, refused.status) << term;
        EXPECT_EQ(CString(), refused.text) << term;
    }
    // The category filter is checked for the same parentheses as the terms.
    EXPECT_EQ(FormQuery::Refused, build({}, {}, 2, "()").status);
}

TEST(ResultList, DocumentNamesFindTheirKeyNeverAnotherOfTheSameFileName) {
    std::vector<const char*> keys = {"manuals/docs/Guide.pdf", "notes/docs/guide.pdf", "manuals/docs/setup.pdf",
                                     "docs/setup.pdf"};
    // Names and keys are compared without case, and "\" matches "/". A key counts only where it
    // ends the name and starts after a separator.
    struct Case { const char* name; int index; } cases[] = {
        {"C:\\Library\\collect\\notes\\docs\\GUIDE.PDF", 1},
        {"c:/library/collect/manuals/docs/guide.pdf", 0},
        {"notes/docs/guide.pdf", 1},
        // The longest key the name carries wins.
        {"C:\\lib\\collect\\manuals\\docs\\setup.pdf", 2},
        {"C:\\lib\\collect\\docs\\setup.pdf", 3},
        // A file name that several keys share, with no key carried: no guess.
        {"C:\\cache\\guide.pdf", -1},
        {"guide.pdf", -1},
        {"nothing.pdf", -1},
        // A key must end the name after a separator, not inside a folder's name.
        {"C:\\other-notes\\docs\\guide.pdfx", -1},
    };
    // -1 means no key was chosen.
    for (const Case& c : cases) EXPECT_EQ(c.index, MatchDocumentName(c.name, keys)) << c.name;
    // One record of that file name: the file name alone finds it.
    EXPECT_EQ(0, MatchDocumentName("C:\\cache\\A.PDF", {"manuals/a.pdf", "manuals/b.pdf"}));
}

// Column 0 sorts by score and column 3 by title, both ascending.
TEST(ResultList, ColumnsSortAscendingByScoreOrTextWithoutCase) {
    DocumentRecord low, high, same;
    low.Score = 0.25f;
    high.Score = 0.75f;
    same.Score = 0.25f;
    strcpy(low.DocumentTitle, "beta");
    strcpy(high.DocumentTitle, "Alpha");
    strcpy(same.DocumentTitle, "ALPHA");
    // 0.25 before 0.75 gives a negative result, and the reversed order a positive one. Equal
    // scores compare as 0 whatever the titles.
    EXPECT_LT(CompareResultRecords(&low, &high, 0), 0);
    EXPECT_GT(CompareResultRecords(&high, &low, 0), 0);
    EXPECT_EQ(0, CompareResultRecords(&low, &same, 0));
    // "beta" sorts after "Alpha", and "Alpha" equals "ALPHA", since case is ignored.
    EXPECT_GT(CompareResultRecords(&low, &high, 3), 0);
    EXPECT_EQ(0, CompareResultRecords(&high, &same, 3));
    // A missing record compares as equal rather than being dereferenced.
    EXPECT_EQ(0, CompareResultRecords(nullptr, &high, 3));
    EXPECT_EQ(CString("0.75"), cellText(&high, 0));
}

// A request object standing for a fetched hit list.
class HitList : public CServerRequest {
public:
    // Each destruction adds one to the counter the test owns, so the test can see when and how
    // often the hit list is freed.
    explicit HitList(int* pDeleted) : CServerRequest("5250;", 5250, 509), m_pDeleted(pDeleted) {}
    ~HitList() override { ++*m_pDeleted; }
    int* m_pDeleted;
};

TEST(ResultRecords, ACopyNeverTakesTheHitListAlong) {
    int deleted = 0;
    DocumentRecord original;
    strcpy(original.VdkVgwKey, "manuals/a.pdf");
    original.Score = 0.5f;
    original.HitData.reset(new HitList(&deleted));
    // A copy takes the key and score but leaves its hit list empty.
    DocumentRecord copy(original);
    EXPECT_STREQ("manuals/a.pdf", copy.VdkVgwKey);
    EXPECT_EQ(0.5f, copy.Score);
    EXPECT_EQ(nullptr, copy.HitData);
    // Assignment behaves the same: the original keeps its hit list, and nothing is deleted.
    copy = original;
    EXPECT_EQ(nullptr, copy.HitData);
    EXPECT_NE(nullptr, original.HitData);
    EXPECT_EQ(0, deleted);
    // FreeHitData destroys the original's hit list exactly once.
    original.FreeHitData();
    EXPECT_EQ(1, deleted);
}

TEST(ResultStatusLine, NamesTheCollectionsAndTheListedShare) {
    // With no collection chosen, the line asks for collections whatever the counts.
    EXPECT_EQ(CString("Choose the collections to search with Open Collections."), FormatResultStatus(0, "", 5, 9));
    // When the listed count equals the total, the line says "All". With several collections, it
    // names their count instead of a collection.
    EXPECT_EQ(CString("All 120 documents listed in manuals"), FormatResultStatus(1, "manuals", 120, 120));
    EXPECT_EQ(CString("12 of 900 documents listed in 3 collections"), FormatResultStatus(3, "manuals", 12, 900));
    // A count that could not be read: the rows alone, and never a negative total.
    EXPECT_EQ(CString("11 documents listed in manuals; the document server's count of them cannot be read"),
              FormatResultStatus(1, "manuals", 11, kUnknownTotal));
    // Without a readable total, the row position alone is shown.
    EXPECT_EQ(CString("Document 3 of 900"), FormatListedRow(3, 900));
    EXPECT_EQ(CString("Document 3"), FormatListedRow(3, kUnknownTotal));
}

TEST(DocumentInformation, CategoriesComeFromRowOneColumnsThreeToFive) {
    // The cells of the first row's columns three, four and five give the product, function and
    // type, in that order.
    CString reply = "1;<TR><TD>manuals</TD>\r\n<TD>12</TD>\r\n<TD>Router</TD>\r\n<TD>Reference</TD>\r\n<TD>Guide</TD>\r\n</TR>\r\n</TABLE>\r\n";
    EXPECT_EQ(CString("Product=Router\r\nFunction=Reference\r\nType=Guide\r\n"), DocumentCategoryLines(reply));
    EXPECT_EQ(CString("12"), CHTMLParser().GetCell(reply, 1, 2));
    // A row without those cells still yields all three lines, each with an empty value.
    EXPECT_EQ(CString("Product=\r\nFunction=\r\nType=\r\n"), DocumentCategoryLines("<TR><TD>x</TD></TR>"));
}

} // namespace
