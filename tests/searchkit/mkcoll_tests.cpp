// The collection builder: source texts, page/paragraph/sentence layout, the PDFs it writes and
// the program's command line with the collection list.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <regex>
#include "CollectionBuilder.h"
#include "IndexWriter.h"
#include "KitFixture.h"
#include "PdfWriter.h"
#include "SourceDocument.h"
#include "TextLayout.h"

namespace {

std::string ReadFile(const std::string& path) { return kittest::ReadBytes(path); }

void WriteFile(const std::string& path, const std::string& text) { ASSERT_TRUE(kittest::WriteText(path, text)) << path; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The number after the first "key " in the first kilobyte, as the hosted viewer reads it.
long FirstKilobyteNumber(const std::string& pdf, const std::string& key)
{
    std::string head = pdf.substr(0, 1024);
    size_t at = head.find(key + " ");
    if (at == std::string::npos) return -1;
    return atol(head.c_str() + at + key.size() + 1);
}

class TempRoot {
public:
    TempRoot() : path(kittest::MakeTempRoot("mkcoll")) {}
    ~TempRoot() { kittest::RemoveTree(path); }
    std::string path;
};

int RunMkcoll(const std::string& args) { return kittest::RunProgram("mkcoll.exe", args); }

TEST(SourceDocumentTest, HeaderFieldsThenBody)
{
    SourceDocument d;
    std::string error;
    ASSERT_TRUE(SourceDocument::Parse("DocumentTitle: A: B\r\nProductName:  Pump \r\n\r\nbody\r\n\fpage 2\f\n", &d, &error));
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[0], (std::pair<std::string, std::string>("DocumentTitle", "A: B")));
    EXPECT_EQ(d.fields[1].second, "Pump");
    EXPECT_EQ(d.body, "body\r\n\fpage 2\f\n");
    EXPECT_EQ(d.Pages(), (std::vector<std::string>{"body\r\n", "page 2"}));

    ASSERT_TRUE(SourceDocument::Parse("\nonly a body", &d, &error));
    EXPECT_TRUE(d.fields.empty());
    EXPECT_EQ(d.body, "only a body");
    EXPECT_FALSE(SourceDocument::Parse("Colour: red\n\nbody", &d, &error));
    EXPECT_NE(error.find("unknown field \"Colour\""), std::string::npos);
    EXPECT_FALSE(SourceDocument::Parse("DocumentTitle: x\nno colon here\n\nbody", &d, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
}

TEST(TextLayoutTest, PagesParagraphsSentencesAndWords)
{
    searchkit::TextLayout t = searchkit::LayoutText(
        "One two. Three? Four!\nfive\n\n  \nSix-7 e.g.x\f\fEight 9th\n\f\n");
    std::vector<std::string> words(t.words.begin(), t.words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"One", "two", "Three", "Four", "five", "Six", "7", "e", "g", "x",
                                               "Eight", "9th"}));
    EXPECT_EQ(t.pageWords, (std::vector<uint32_t>{10, 0, 2}));
    EXPECT_EQ(t.paragraphStarts, (std::vector<uint32_t>{0, 5, 10}));
    EXPECT_EQ(t.sentenceStarts, (std::vector<uint32_t>{0, 2, 3, 4, 5, 8, 9, 10}));
    EXPECT_EQ(searchkit::LayoutText("").pageWords, (std::vector<uint32_t>{0}));
}

TEST(PdfWriterTest, LinearisationHintsAndPermanentIdentifier)
{
    std::vector<std::string> pages = {"First page (with parentheses) and a back\\slash.\n",
                                      std::string(300, 'w') + "\n", "Third"};
    std::string pdf = PdfWriter::Build(pages, "Title", "dir/docs/a.pdf");
    EXPECT_EQ(pdf.compare(0, 8, "%PDF-1.4"), 0);
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/L"), long(pdf.size()));
    long end = FirstKilobyteNumber(pdf, "/E");
    EXPECT_GT(end, 0);
    EXPECT_LT(end, long(pdf.size()));
    EXPECT_NE(pdf.substr(0, end).find("/Type /Page "), std::string::npos);  // the first page lies before /E
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/N"), 3);

    // Every cross-reference entry points at its object, and startxref at the table.
    size_t xref = pdf.find("\nxref\n") + 1;
    EXPECT_EQ(atol(pdf.c_str() + pdf.rfind("startxref\n") + 10), long(xref));
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/T"), long(xref));
    std::smatch m;
    std::string table = pdf.substr(xref);
    ASSERT_TRUE(std::regex_search(table, m, std::regex("xref\n0 (\\d+)\n")));
    int count = std::stoi(m[1]);
    EXPECT_EQ(count, 13);
    for (int k = 1; k < count; ++k) {
        long offset = atol(table.c_str() + m.length(0) + 20 * k);
        EXPECT_EQ(pdf.compare(size_t(offset), std::to_string(k).size() + 6, std::to_string(k) + " 0 obj"), 0) << k;
    }
    EXPECT_NE(pdf.find("(First page \\(with parentheses\\) and a back\\\\slash.) Tj"), std::string::npos);

    std::regex id("/ID \\[<([0-9A-F]{32})> <([0-9A-F]{32})>\\]");
    ASSERT_TRUE(std::regex_search(pdf, m, id));
    std::string permanent = m[1], changing = m[2];
    std::string other = PdfWriter::Build({"changed text"}, "Title", "dir/docs/a.pdf");
    ASSERT_TRUE(std::regex_search(other, m, id));
    EXPECT_EQ(m[1], permanent);  // the same document keeps its identifier
    EXPECT_NE(m[2], changing);
    std::string second = PdfWriter::Build(pages, "Title", "dir/docs/b.pdf");
    ASSERT_TRUE(std::regex_search(second, m, id));
    EXPECT_NE(m[1].str().substr(0, 10), permanent.substr(0, 10));  // the first five bytes differ
}

TEST(MkcollTest, BuildsDocumentsIndexStyleAndCollectionList)
{
    TempRoot root;
    const std::string src = root.path + "\\Manual One.txt";
    WriteFile(src, "DocumentTitle: Manual One\nVdkVgwKey: ignored\nNumPages: 99\n\nPage one.\fPage two.\fPage three.\n");
    const std::string src2 = root.path + "\\notes.txt";
    WriteFile(src2, "\nJust notes.\n");
    std::string args = "--kit 3 --root \"" + root.path + "\" --collection guide --title \"Guide Books\" \"" + src +
                       "\" \"" + src2 + "\"";
    ASSERT_EQ(RunMkcoll(args), 0);
    const std::string base = root.path + "\\collect\\guide";
    std::string pdf = ReadFile(base + "\\docs\\Manual One.pdf");
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/L"), long(pdf.size()));
    EXPECT_GT(FirstKilobyteNumber(pdf, "/E"), 0);
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/N"), 3);
    EXPECT_NE(pdf.find("/ID [<"), std::string::npos);
    EXPECT_TRUE(Exists(base + "\\docs\\notes.pdf"));
    EXPECT_TRUE(Exists(base + "\\collect\\index.dat"));
    EXPECT_TRUE(Exists(base + "\\collect\\style\\vgwfsys.cfg"));

    // Built again, the collection list keeps one entry; as a 2.x collection it loses its style file.
    ASSERT_EQ(RunMkcoll(args), 0);
    EXPECT_EQ(ReadFile(root.path + "\\collect\\mount.dat"), "Guide Books;guide\r\n");
    args.replace(args.find("--kit 3"), 7, "--kit 2");
    ASSERT_EQ(RunMkcoll(args), 0);
    EXPECT_FALSE(Exists(base + "\\collect\\style\\vgwfsys.cfg"));
    ASSERT_EQ(RunMkcoll("--kit 2 --root \"" + root.path + "\" --collection other --title Other \"" + src2 + "\""), 0);
    EXPECT_EQ(ReadFile(root.path + "\\collect\\mount.dat"), "Guide Books;guide\r\nOther;other\r\n");

    // Refused: a folder that is not one plain name, a title with ";", usage errors.
    EXPECT_EQ(RunMkcoll("--kit 3 --root \"" + root.path + "\" --collection ..\\up --title T \"" + src2 + "\""), 1);
    EXPECT_EQ(RunMkcoll("--kit 3 --root \"" + root.path + "\" --collection x --title \"a;b\" \"" + src2 + "\""), 1);
    EXPECT_EQ(RunMkcoll("--kit 4 --root \"" + root.path + "\" --collection x --title T \"" + src2 + "\""), 1);
    EXPECT_EQ(RunMkcoll("--root \"" + root.path + "\" --collection x --title T"), 2);
    EXPECT_FALSE(Exists(root.path + "\\collect\\up"));
}

}  // namespace
