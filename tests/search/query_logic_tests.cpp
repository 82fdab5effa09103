// The query helpers' rules that need no window: the query line's splitting and query, the
// category filter's offered values and filter text, the word list's and the occurrences
// window's request texts, and the one-pass reading of reply rows.
#include <gtest/gtest.h>
#include "CategoriesDlg.h"
#include "HTMLParser.h"
#include "QueryLine.h"
#include "SearchOccurrencesDlg.h"
#include "WordListDlg.h"
#include <string>
#include <vector>

namespace {

std::vector<std::string> strings(const CStringArray& a) {
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i].str());
    return v;
}

LineQueryInput line(const char* text, int multi = 2, const char* filter = "") {
    LineQueryInput in;
    in.line = text;
    in.multiSearchWords = multi;
    in.nearDistance = "8";
    in.categoryFilter = filter;
    return in;
}

TEST(QueryLine, LinesBecomeQueriesOfTheFormsLanguage) {
    // The English words: labels "Full Text", "Title", "Document Number"; connectors AND, OR, NEAR.
    const FormQueryWords words = FormQueryWords::Load();
    struct Case { const char* line; int multi; const char* query; } cases[] = {
        {"engine", 2, "(<MANY>engine)"},
        {"  engine  ", 2, "(<MANY>engine)"},
        {"engine Full Text AND oil Full Text", 2, "(<MANY>engine <SENTENCE> <MANY>oil)"},
        {"engine Full Text AND oil Full Text", 0, "(<MANY>engine AND <MANY>oil)"},
        {"engine full text and oil full text", 1, "(<MANY>engine <PARAGRAPH> <MANY>oil)"},
        {"engine FULL TEXT and manual title", 2, "(<MANY>engine AND <FILTER>(DocumentTitle <CONTAINS> manual))"},
        {"engine full text or manual title", 2, "(<MANY>engine OR <FILTER>(DocumentTitle <CONTAINS> manual))"},
        // The last term goes without its label: full text.
        {"engine full text near oil", 2, "(<MANY>engine<NEAR/8> <MANY>oil)"},
        {"eng* full text", 2, "(*<MANY>eng*)"},
        {"*gine title", 2, "(<FILTER>(DocumentTitle <CONTAINS> *gine*))"},
        {"oil pum* full text", 2, "(<MANY>oil pum*)"},
        {"A-12* document number or guide title", 2,
         "(<FILTER>(DocumentNumber <CONTAINS> A 12*) OR <FILTER>(DocumentTitle <CONTAINS> guide))"},
        {"\"oil pump\" full text", 2, "(<MANY>\"oil pump\")"},
        // A term typed against its label loses its last character.
        {"enginefull text", 2, "(<MANY>engin)"},
        // Without a connector the next connector search finds "or" inside "motor": the term
        // behind it is empty, and so is its connector's place.
        {"engine full text motor title", 2, "(<MANY>engine)"},
        // Text between a label and its connector is skipped.
        {"engine full text pump and oil title", 2, "(<MANY>engine AND <FILTER>(DocumentTitle <CONTAINS> oil))"},
    };
    for (const Case& c : cases) {
        FormQuery q = BuildLineQuery(line(c.line, c.multi), words);
        EXPECT_EQ(FormQuery::Query, q.status) << c.line;
        EXPECT_EQ(CString(c.query), q.text) << c.line;
    }

    EXPECT_EQ(FormQuery::Empty, BuildLineQuery(line(""), words).status);
    EXPECT_EQ(FormQuery::Empty, BuildLineQuery(line("   "), words).status);
    FormQuery refused = BuildLineQuery(line("valve() full text"), words);
    EXPECT_EQ(FormQuery::Refused, refused.status);
    EXPECT_EQ(CString(), refused.text);

    // The category filter is joined as in the form, to all the terms at once; alone it stands
    // without an operator.
    const char* filter = "(<FILTER>(ProductName <CONTAINS> \"LX4\"))";
    EXPECT_EQ(CString("((<MANY>engine) <AND> (<FILTER>(ProductName <CONTAINS> \"LX4\")))"),
              BuildLineQuery(line("engine", 2, filter), words).text);
    EXPECT_EQ(CString("((<MANY>engine OR <FILTER>(DocumentTitle <CONTAINS> manual)) <AND> (<FILTER>(ProductName "
                      "<CONTAINS> \"LX4\")))"),
              BuildLineQuery(line("engine full text or manual title", 2, filter), words).text);
    EXPECT_EQ(CString("((<FILTER>(ProductName <CONTAINS> \"LX4\")))"), BuildLineQuery(line("", 2, filter), words).text);
}

TEST(QueryLine, SplitsIntoTermsLabelsAndConnectors) {
    QueryKeywords k = QueryKeywords::FromWords(FormQueryWords::Load());
    EXPECT_EQ((std::vector<std::string>{"AND", "OR", "NEAR"}), strings(k.connectors));
    EXPECT_EQ((std::vector<std::string>{"AND", "OR"}), strings(k.connectorsNoNear));
    EXPECT_EQ((std::vector<std::string>{"FULL TEXT", "TITLE", "DOCUMENT NUMBER"}), strings(k.fieldLabels));

    struct Case {
        const char* line;
        std::vector<std::string> terms, labels, connectors;
    } cases[] = {
        {"engine", {"engine"}, {}, {""}},
        {"engine Full Text", {"engine"}, {"FULL TEXT"}, {""}},
        {"engine full text AND oil Title or pump", {"engine", "oil", "pump"}, {"FULL TEXT", "TITLE"}, {"", "AND", "OR"}},
        {"Title", {""}, {"TITLE"}, {""}},
        // No connector after a label: the rest is not read.
        {"engine full text oil", {"engine"}, {"FULL TEXT"}, {""}},
        {"engine full text and", {"engine"}, {"FULL TEXT"}, {"", "AND"}},
    };
    for (const Case& c : cases) {
        CStringArray terms, labels, connectors;
        SplitQueryLine(c.line, k.fieldLabels, k.connectors, terms, labels, connectors);
        EXPECT_EQ(c.terms, strings(terms)) << c.line;
        EXPECT_EQ(c.labels, strings(labels)) << c.line;
        EXPECT_EQ(c.connectors, strings(connectors)) << c.line;
    }
}

TEST(QueryLine, TheEarliestKeywordWinsAndTheListDecidesATie) {
    CStringArray list;
    list.Add("TEXT");
    list.Add("AB");
    list.Add("A");
    list.Add("");   // a word the string table lacks matches nowhere
    struct Case { const char* text; int start; bool found; int at, index; } cases[] = {
        {"xab", 0, true, 1, 1},           // AB and A both at 1: AB comes first in the list
        {"a text", 0, true, 0, 2},
        {"a text", 1, true, 2, 0},        // from position 1 on, TEXT is the earliest
        {"xyz", 0, false, 0, -1},
        {"Text", 0, true, 0, 0},          // any letter case
    };
    for (const Case& c : cases) {
        int start = c.start, index = 99;
        EXPECT_EQ(c.found, FindFirstKeyword(list, c.text, start, index)) << c.text;
        EXPECT_EQ(c.found ? c.at : c.start, start) << c.text;
        EXPECT_EQ(c.index, index) << c.text;
    }
}

TEST(QueryLine, TheValidityTest) {
    QueryKeywords k = QueryKeywords::FromWords(FormQueryWords::Load());
    struct Case { const char* line; int valid; } cases[] = {
        {"engine full text and oil title", 1},
        {"(engine) full text", 1},
        {"(engine full text", 0},            // parentheses out of balance
        {")engine( full text", 1},           // only their number is examined
        {"engine", 0},                       // a term without its label
        {"motor full text", 0},              // "motor" holds the connector word OR
        {"engine full text and oil", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.valid, ValidateQueryLine(c.line, k.fieldLabels, k.connectors)) << c.line;
}

TEST(QueryLine, FullTextTermsDecideTheOccurrencesCommand) {
    const FormQueryWords words = FormQueryWords::Load();
    EXPECT_TRUE(LineHasTextTerms("engine", words));
    EXPECT_TRUE(LineHasTextTerms("manual title and engine full text", words));
    EXPECT_FALSE(LineHasTextTerms("manual title", words));
    EXPECT_FALSE(LineHasTextTerms("", words));
}

// ------------------------------------------------------------------ category filter

std::unique_ptr<DocumentRecord> record(const char* product, const char* function, const char* type) {
    auto r = std::make_unique<DocumentRecord>();
    CopyField(r->ProductName, product);
    CopyField(r->DocumentFunction, function);
    CopyField(r->DocumentType, type);
    return r;
}

std::vector<std::string> offered(const CCategoriesDlg& dlg) {
    std::vector<std::string> v;
    for (const CategoryEntry& e : dlg.m_entries) v.push_back(std::string(e.label) + "=" + e.value);
    return v;
}

TEST(CategoryFilter, DistinctValuesAreOfferedGroupedByCategory) {
    CCategoriesDlg::RecordList records;
    records.push_back(record("A", "", "Guide"));
    records.push_back(record("B", "Install", ""));
    records.push_back(record("a", "", "guide"));       // differs only in case: not offered again
    records.push_back(record("C", "Repair", "Notes"));
    records.push_back(record("", "", ""));               // empty fields offer nothing
    CCategoriesDlg dlg(nullptr, &records);
    dlg.CollectCategories();
    // Groups in the order their labels first came; within a group the first value stays first
    // and later ones follow in reverse order of arrival.
    EXPECT_EQ((std::vector<std::string>{"Product=A", "Product=C", "Product=B", "Type=Guide", "Type=Notes",
                                        "Function=Install", "Function=Repair"}),
              offered(dlg));

    // A value longer than 49 bytes is offered, matched and filtered cut to 49 bytes.
    std::string longValue(60, 'x');
    records.push_back(record(longValue.c_str(), "", ""));
    records.push_back(record((std::string(49, 'x') + "yyy").c_str(), "", ""));
    dlg.CollectCategories();
    EXPECT_EQ(8u, dlg.m_entries.size());
    EXPECT_EQ(std::string(49, 'x'), dlg.m_entries[1].value);

    // Collecting again forgets the choice and the filter.
    dlg.m_entries[0].selected = 1;
    dlg.BuildFilter();
    EXPECT_FALSE(dlg.m_strFilter.IsEmpty());
    dlg.CollectCategories();
    EXPECT_TRUE(dlg.m_strFilter.IsEmpty());
    for (const CategoryEntry& e : dlg.m_entries) EXPECT_EQ(0, e.selected);
}

TEST(CategoryFilter, EachCategorysValuesAreGroupedSoThatCategoriesJoinByAnd) {
    CCategoriesDlg::RecordList records;
    records.push_back(record("A", "Install", "Guide"));
    records.push_back(record("B", "Repair", "Say \"hi\\\""));
    CCategoriesDlg dlg(nullptr, &records);
    dlg.CollectCategories();
    // Entries: Product A, Product B, Function Install, Function Repair, Type Guide, Type ...
    ASSERT_EQ(6u, dlg.m_entries.size());
    struct Case { std::vector<int> chosen; const char* filter; } cases[] = {
        {{}, ""},
        {{0}, "(<FILTER>(ProductName <CONTAINS> \"A\"))"},
        {{0, 1, 4},
         "(<FILTER>(ProductName <CONTAINS> \"A\") <OR> <FILTER>(ProductName <CONTAINS> \"B\")) <AND> "
         "(<FILTER>(DocumentType <CONTAINS> \"Guide\"))"},
        {{2, 5},
         "(<FILTER>(DocumentFunction <CONTAINS> \"Install\")) <AND> "
         "(<FILTER>(DocumentType <CONTAINS> \"Say \\\"hi\\\\\\\"\"))"},
    };
    for (const Case& c : cases) {
        for (CategoryEntry& e : dlg.m_entries) e.selected = 0;
        for (int i : c.chosen) dlg.m_entries[size_t(i)].selected = 1;
        dlg.BuildFilter();
        EXPECT_EQ(CString(c.filter), dlg.m_strFilter);
    }
}

// ------------------------------------------------------------------ request texts and replies

TEST(WordListRequest, TheChosenCollectionsAndTheCleanedPrefix) {
    std::vector<CollectionRecord> collections(3);
    strcpy(collections[0].name, "First");
    collections[0].selected = 1;
    strcpy(collections[1].name, "Unchosen");
    strcpy(collections[2].name, "Second");
    collections[2].selected = 1;
    EXPECT_EQ(CString("abc"), CWordListDlg::CleanPrefix("ab?c*"));
    EXPECT_EQ(CString(""), CWordListDlg::CleanPrefix("?**?"));
    EXPECT_EQ(CString("5304;2;First;Second;;MISC;HTML;;;0;;abc*"), CWordListDlg::FormatRequest(collections, "abc"));
    EXPECT_EQ(CString("5304;0;;MISC;HTML;;;0;;x*"), CWordListDlg::FormatRequest({}, "x"));
}

TEST(OccurrencesRequest, TheRecordsCollectionKeyAndTheQuery) {
    DocumentRecord r;
    CopyField(r.CollectionName, "guides");
    CopyField(r.VdkVgwKey, "guides\\docs\\lx4.pdf");
    EXPECT_EQ(CString("5305;1;guides;guides\\docs\\lx4.pdf;;HTML;;;0;;(<MANY>battery)"),
              FormatOccurrencesRequest(r, "(<MANY>battery)"));
}

TEST(ReplyRows, AreReadInOnePassWithoutALimitOnTheirNumber) {
    // More rows than a 16-bit row number reaches.
    std::string reply = "40000;";
    for (int i = 1; i <= 40000; ++i) reply += "<TR><TD>w" + std::to_string(i) + "</TD><TD>" + std::to_string(i) + "</TD></TR>\r\n";
    reply += "</TABLE>";
    CHTMLRowReader rows(reply.data(), (int)reply.size());
    CHTMLParser cells;
    CString row;
    int n = 0;
    bool inOrder = true;
    while (rows.NextRow(row)) {
        ++n;
        inOrder = inOrder && cells.FindCell(row, 1) == CString(("w" + std::to_string(n)).c_str()) &&
                  cells.FindCell(row, 2) == CString(std::to_string(n).c_str());
    }
    EXPECT_EQ(40000, n);
    EXPECT_TRUE(inOrder);

    // Rows as the cell parser counts them: by their opening markers, a row without its end
    // ending the reading, and nothing read beyond the length given.
    const std::string odd = "<TR><TD>a</TD><TR><TD>b</TD></TR><TR><TD>c";
    CHTMLRowReader r2(odd.data(), (int)odd.size());
    std::vector<std::string> seen;
    while (r2.NextRow(row)) seen.push_back(row.str());
    EXPECT_EQ((std::vector<std::string>{"<TD>a</TD><TR><TD>b</TD>", "<TD>b</TD>"}), seen);
    const std::string cut = "<TR>x</TR><TR>y</TR>";
    CHTMLRowReader r3(cut.data(), 12);
    EXPECT_TRUE(r3.NextRow(row));
    EXPECT_FALSE(r3.NextRow(row));
}

} // namespace
