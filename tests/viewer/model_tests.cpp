// What the viewer reads of a PDF file's structure (pages, outline, identifier) and the document
// model plug-ins change (the bookmark tree).
#include <gtest/gtest.h>

#include <windows.h>
#include <cstdint>
#include <string>

#include "docmodel.h"
#include "documentwindow.h"
#include "opendocument.h"
#include "pdfstructure.h"
#include "pdfvalue.h"
#include "hostilepdf.h"
#include "pdfdocument.h"
#include "pdffixture.h"
#include "ProcessorTime.h"

using namespace viewer;

namespace {

PdfStructure Read(const std::string& bytes) { return ReadPdfStructure(bytes.data(), bytes.size()); }

// The outline as lines "level page title", pre-order.
std::string Outline(const std::vector<PdfOutlineItem>& items, int level = 1) {
    std::string out;
    for (const auto& i : items) {
        out += std::to_string(level) + " " + std::to_string(i.hasDestination ? i.destination.page : -1) + " " +
               i.title + "\n";
        out += Outline(i.children, level + 1);
    }
    return out;
}

std::string Tree(const DocumentModel& m) {
    std::string out;
    for (const Bookmark* b : m.PreOrder())
        if (!b->isRoot) out += std::to_string(m.Indent(b)) + " " + b->title + "\n";
    return out;
}

} // namespace

TEST(PdfStructure, ReadsPagesOutlineAndIdentifier) {
    std::string pdf = testpdf::MakeOutlinedPdf(
        6,
        {{1, "Intro", 0}, {1, "Chapter", 1, true}, {2, "Section \\(a\\)", 2}, {3, "Deep", 3}, {2, "Link", testpdf::kUriAction},
         {1, "Plain", testpdf::kNoAction}, {1, "End", 5}},
        "0AFF007B01");
    PdfStructure s = Read(pdf);
    EXPECT_EQ(6, s.pageCount);
    EXPECT_EQ("1 0 Intro\n1 1 Chapter\n2 2 Section (a)\n3 3 Deep\n2 -1 Link\n1 -1 Plain\n1 5 End\n", Outline(s.outline));
    ASSERT_EQ(2u, s.fileId.size());
    EXPECT_EQ(std::string("\x0a\xff\x00\x7b\x01", 5), s.fileId[0]);
    EXPECT_TRUE(s.outline[1].open);
    EXPECT_FALSE(s.outline[0].open);
    // Both destination forms: an explicit array (odd pages here) and a go-to action (even ones).
    EXPECT_EQ("XYZ", s.outline[1].destination.fit);
    EXPECT_EQ(720 * 65536, s.outline[1].destination.top);
    EXPECT_EQ("Fit", s.outline[0].destination.fit);
    EXPECT_TRUE(s.outline[1].children[1].hasAction);
    EXPECT_FALSE(s.outline[1].children[1].hasDestination);
    EXPECT_FALSE(s.outline[2].hasAction);
}

TEST(PdfStructure, BrokenAndHostileFilesGiveWhatCanBeRead) {
    struct Case {
        const char* what;
        std::string bytes;
        int pages;
        std::string outline;
    } cases[] = {
        {"nothing", "", 0, ""},
        {"no outline", testpdf::MakePdf(3), 3, ""},
        // An outline whose /Next leads back to itself is read once.
        {"cycle", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >> endobj\n"
                  "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page >> endobj\n"
                  "4 0 obj << /First 5 0 R >> endobj\n5 0 obj << /Title (Loop) /Next 5 0 R /First 5 0 R /Dest [3 0 R /Fit] >> endobj\n"
                  "trailer << /Root 1 0 R >>\n", 1, "1 0 Loop\n"},
        // Named destinations: a name in the catalogue's /Dests, a string in the /Names tree.
        {"named", "%PDF-1.4\n1 0 obj << /Pages 2 0 R /Outlines 5 0 R /Dests << /Here [4 0 R /Fit] >>"
                  " /Names << /Dests << /Kids [ << /Names [(there) << /D [3 0 R /XYZ 0 0 0] >>] >> ] >> >> >> endobj\n"
                  "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj\n3 0 obj << /Type /Page >> endobj\n"
                  "4 0 obj << /Type /Page >> endobj\n5 0 obj << /First 6 0 R >> endobj\n"
                  "6 0 obj << /Title <FEFF00480069> /Dest /Here /Next 7 0 R >> endobj\n"
                  "7 0 obj << /Title (There) /A << /S /GoTo /D (there) >> >> endobj\ntrailer << /Root 1 0 R >>\n",
         2, std::string("1 1 \xfe\xff\x00H\x00i\n1 0 There\n", 21)},
        // A later definition of an object replaces the earlier one, as an update does.
        {"update", "%PDF-1.4\n1 0 obj << /Pages 2 0 R /Outlines 4 0 R >> endobj\n"
                   "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page >> endobj\n"
                   "4 0 obj << /First 5 0 R >> endobj\n5 0 obj << /Title (Old) >> endobj\ntrailer << /Root 1 0 R >>\n"
                   "5 0 obj << /Title (New) >> endobj\ntrailer << /Root 1 0 R >>\n", 1, "1 -1 New\n"},
        // Cut short: rebuilt from what it still holds (the catalogue, the page tree, one page).
        {"truncated", testpdf::MakeOutlinedPdf(3, {{1, "A", 0}, {1, "B", 2}}).substr(0, 300), 1, ""},
        {"deep nesting", "%PDF-1.4\n1 0 obj " + std::string(100000, '[') + " endobj\ntrailer << /Root 1 0 R >>", 0, ""},
    };
    for (const Case& c : cases) {
        PdfStructure s = Read(c.bytes);
        EXPECT_EQ(c.pages, s.pageCount) << c.what;
        EXPECT_EQ(c.outline, Outline(s.outline)) << c.what;
        EXPECT_EQ(c.what == std::string("deep nesting"), s.tooDeep) << c.what;
    }
}

TEST(PdfStructure, DecodesPdfText) {
    EXPECT_EQ(L"Hi", DecodePdfText(std::string("\xfe\xff\x00H\x00i", 6)));
    EXPECT_EQ(std::wstring(L"\x2022 A\xe9"), DecodePdfText("\x80 A\xe9"));
    EXPECT_EQ(L"", DecodePdfText(std::string("\xfe\xff\x00", 3)));   // half a character
    // PDFDocEncoding's own characters, and UTF-8 text with its mark (PDF 2.0).
    EXPECT_EQ(std::wstring(L"\x20ac \x2013\x2014\x201c\x201d\x2019 \x02d8"), DecodePdfText("\xa0 \x85\x84\x8d\x8e\x90 \x18"));
    EXPECT_EQ(std::wstring(L"\x65e5\x672c \x20ac"), DecodePdfText("\xef\xbb\xbf\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"));
}

TEST(DocumentModel, KeepsTheBookmarkTreeWhole) {
    PdfStructure s = Read(testpdf::MakeOutlinedPdf(4, {{1, "A", 0}, {2, "A1", 1}, {1, "B", 2}, {1, "C", 3}}));
    DocumentModel m(s, 4);
    EXPECT_EQ("1 A\n2 A1\n1 B\n1 C\n", Tree(m));
    Bookmark* root = m.root().get();
    Bookmark* a = root->children[0];
    Bookmark* a1 = a->children[0];
    Bookmark* b = root->children[1];
    EXPECT_EQ(1, a1->Page());
    EXPECT_EQ(0, m.Indent(root));

    // No bookmark goes below itself or its own subtree, none beside the root, the root nowhere.
    EXPECT_FALSE(m.AddChild(a1, a));
    EXPECT_FALSE(m.AddChild(a, a));
    EXPECT_FALSE(m.AddNext(root, b));
    EXPECT_FALSE(m.AddChild(b, root));
    EXPECT_EQ("1 A\n2 A1\n1 B\n1 C\n", Tree(m));

    // Moving a bookmark takes it from its old place.
    EXPECT_TRUE(m.AddNext(b, a1));
    EXPECT_EQ("1 A\n1 B\n1 A1\n1 C\n", Tree(m));
    EXPECT_EQ(a1, m.NextSibling(b));

    // An unlinked bookmark stays the document's and can be placed again; the root stays put.
    m.Unlink(a);
    m.Unlink(root);
    EXPECT_EQ("1 B\n1 A1\n1 C\n", Tree(m));
    EXPECT_EQ(nullptr, m.NextSibling(a));
    EXPECT_TRUE(m.AddChild(root, a));
    EXPECT_EQ("1 B\n1 A1\n1 C\n1 A\n", Tree(m));

    // Deleting takes the subtree with it; its objects die with the last reference.
    std::weak_ptr<Bookmark> gone = m.Share(a);
    std::shared_ptr<Bookmark> child = m.NewBookmark("A-child");
    ASSERT_TRUE(m.AddChild(a, child.get()));
    std::weak_ptr<Bookmark> goneChild = child;
    child.reset();
    EXPECT_TRUE(m.Delete(a));
    EXPECT_FALSE(m.Delete(root));
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(goneChild.expired());
    EXPECT_EQ("1 B\n1 A1\n1 C\n", Tree(m));
}

TEST(DocumentModel, DestinationsBeyondTheDocumentLeadNowhere) {
    PdfStructure s = Read(testpdf::MakeOutlinedPdf(4, {{1, "In", 3}, {1, "None", testpdf::kNoAction}}));
    DocumentModel shorter(s, 3);   // the file says 3 pages elsewhere
    EXPECT_EQ(-1, shorter.root()->children[0]->Page());
    EXPECT_TRUE(shorter.root()->children[0]->action != nullptr);
    EXPECT_EQ(nullptr, shorter.root()->children[1]->action);
    DocumentModel whole(s, 4);
    EXPECT_EQ(3, whole.root()->children[0]->Page());
}

TEST(DocumentModel, MakesAPageWhenItIsAskedFor) {
    DocumentModel m(2147483647);
    EXPECT_EQ(2147483647, m.pageCount());
    EXPECT_TRUE(m.PagesInUse().empty());
    std::shared_ptr<Page> last = m.PageAt(2147483646);
    ASSERT_TRUE(last);
    EXPECT_EQ(2147483646, last->number);
    EXPECT_EQ(&m, last->owner);
    EXPECT_EQ(last, m.PageAt(2147483646));   // the same page every time
    EXPECT_EQ(nullptr, m.PageAt(-1));
    EXPECT_EQ(1u, m.PagesInUse().size());
}

TEST(HandleTable, FindsLiveObjectsOfTheirKindOnly) {
    HandleTable t;
    auto b = std::make_shared<Bookmark>();
    uintptr_t h = t.HandleOf(b);
    EXPECT_NE(0u, h);
    EXPECT_EQ(h, t.HandleOf(b));
    EXPECT_EQ(b, t.Find<Bookmark>(h, ObjectKind::Bookmark));
    EXPECT_EQ(nullptr, t.Find(h, ObjectKind::Annot));
    EXPECT_EQ(nullptr, t.Find(h + 8, ObjectKind::Bookmark));
    EXPECT_EQ(0u, t.HandleOf(nullptr));
    b.reset();
    EXPECT_EQ(nullptr, t.Find(h, ObjectKind::Bookmark));
}


// A document opened in the viewer has the pages its file holds, whatever it claims, and a file
// nested deeper than the reader takes is refused with a message, at once.
TEST(OpeningADocument, TakesThePagesTheFileHoldsAndRefusesDeepNesting) {
    ASSERT_TRUE(DocumentWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
    std::string dir = testpdf::MakeTempFolder("tess-opening");
    // An object stream that cannot be decoded (its bytes are no Flate data) holds no page the
    // viewer can count, whatever it and the linearization dictionary claim.
    auto packed = [](const std::string& n, size_t bytes) {
        return "%PDF-1.5\n1 0 obj << /Linearized 1 /L 400 /E 200 /N 7 >> endobj\n"
               "2 0 obj << /Type /ObjStm /N " + n + " /First 4 /Length " + std::to_string(bytes) + " >> stream\n" +
               std::string(bytes, 'x') + "\nendstream endobj\ntrailer << /Root 3 0 R >>\n";
    };
    struct Case {
        const char* what;
        std::string bytes;
        int pages;        // -1: refused
    } cases[] = {
        {"twelve pages as claimed", testpdf::MakePdf(12), 12},
        {"a count of four million in a small file", testpdf::OnePageClaiming("4000000"), 1},
        {"the largest count", testpdf::OnePageClaiming("2147483647"), 1},
        {"a count below the pages held", testpdf::OnePageClaiming("1"), 1},
        {"a linearised count of the largest", testpdf::OnePageClaiming("x", "2147483647"), 1},
        {"no page tree, a claimed count", "%PDF-1.4\n<< /Linearized 1 /L 400 /E 200 /N 2147483647 >>\n", 0},
        {"pages in an object stream that cannot be decoded", packed("7", 300), 0},
        {"an object stream claiming more than it can hold", packed("2147483647", 40), 0},
        {"nested sixty-four levels", testpdf::Nested(64, false), 1},
        {"nested sixty-five levels", testpdf::Nested(65, false), -1},
        {"ten thousand nested dictionaries", testpdf::Nested(10000, false), -1},
        {"ten thousand nested arrays", testpdf::Nested(10000, true), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerSession session;
        std::string path = dir + "\\hostile.pdf";
        ASSERT_TRUE(testpdf::WriteFileBytes(path, c.bytes));
        std::string why;
        ULONGLONG started = testtime::ProcessorMilliseconds();
        DocumentPtr doc = OpenPdfDocument(session, path, SW_HIDE, why);
        EXPECT_LT(testtime::ProcessorMilliseconds() - started, 2000u) << "ms of processor time";
        if (c.pages < 0) {
            EXPECT_FALSE(doc);
            EXPECT_EQ("its objects nest more than 64 levels deep", why);
        } else {
            ASSERT_TRUE(doc) << why;
            EXPECT_EQ(c.pages, doc->pageCount());
            EXPECT_EQ(c.pages, doc->model()->pageCount());
        }
        while (session.documents.Count() > 0) DestroyWindow(session.documents.At(0)->window());
    }
    testpdf::RemoveFolder(dir);
}

// Reading is linear in the bytes: a thousand levels of nesting are refused as fast as a few.
TEST(PdfStructure, NestingIsRefusedInLinearTime) {
    for (bool arrays : {false, true}) {
        std::string bytes = testpdf::Nested(1000, arrays);
        ULONGLONG started = testtime::ProcessorMilliseconds();
        PdfStructure s = Read(bytes);
        EXPECT_LT(testtime::ProcessorMilliseconds() - started, 500u) << "ms of processor time, arrays " << arrays;
        EXPECT_TRUE(s.tooDeep);
        EXPECT_EQ(0, s.pageCount);
    }
}

// Files built to make the reader crash, hang or take memory out of all proportion: each gives
// its pages, says whether it is damaged or which way its encryption fails, within a second of
// processor time and another for each megabyte (the values a file may keep, tens of megabytes
// at the least, take most of a second to hold under Wine). Titles and the identifier are handed
// out bounded whatever they share.
TEST(PdfStructure, FilesBuiltToExhaustTheReaderGiveWhatTheyHoldAtOnce) {
    for (const hostilepdf::Case& c : hostilepdf::Cases()) {
        SCOPED_TRACE(c.name);
        const ULONGLONG cpu = testtime::ProcessorMilliseconds();
        PdfStructure s = Read(c.bytes);
        EXPECT_LT(testtime::ProcessorMilliseconds() - cpu, 1000u + 1000u * (c.bytes.size() >> 20));
        EXPECT_EQ(c.pages < 0 ? 0 : c.pages, s.pageCount);
        EXPECT_EQ(c.damaged, s.damaged);
        EXPECT_EQ(c.message == std::string(hostilepdf::kDamagedEncryption), s.damagedEncryption);
        EXPECT_EQ(c.message == std::string(hostilepdf::kUnsupportedEncryption), s.unsupportedEncryption);
        EXPECT_FALSE(s.needsPassword);
        EXPECT_LE(s.fileId.size(), 2u);
        for (const PdfOutlineItem& item : s.outline) EXPECT_LE(item.title.size(), kMaxTitleBytes);
    }
    // What the shared trees and titles still give: the one destination of the name tree, every
    // outline item with its title cut.
    const std::vector<hostilepdf::Case> cases = hostilepdf::Cases();
    PdfStructure dests = Read(cases[2].bytes);
    EXPECT_EQ("1 0 Here\n", Outline(dests.outline));
    PdfStructure titles = Read(cases[9].bytes);
    ASSERT_EQ(4000u, titles.outline.size());
    EXPECT_EQ(std::string(kMaxTitleBytes, 'T'), titles.outline.back().title);
    // A chain of updates read as a damaged file keeps its bookmark.
    for (const hostilepdf::Case& c : cases) {
        const std::string name = c.name;
        if (name.find("updates") == std::string::npos && name.find("/Prev loop") == std::string::npos) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ("1 0 Only\n", Outline(Read(c.bytes).outline));
    }
}

// An array or dictionary ends at its own closing delimiter however many items it has, keeping
// the first 1,048,576 and those its budget holds; the rest are read and let go.
TEST(PdfValues, ArraysEndAtTheirBracketWhateverTheyHoldOrKeep) {
    struct Case {
        const char* what;
        size_t items;
        size_t budget;
        size_t outer;   // items of the enclosing array: the inner one and /After
        size_t kept;    // of the inner one
        bool dropped;
    } cases[] = {
        {"1,048,576 items", 1u << 20, SIZE_MAX, 2, 1u << 20, false},
        {"1,048,577 items", (1u << 20) + 1, SIZE_MAX, 2, 1u << 20, true},
        // The inner array's items spend the budget: it and /After are let go too.
        {"a budget of three items", 10, 3 * pdf::HeldBytes(pdf::Value()), 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = "[[";
        for (size_t k = 0; k < c.items; ++k) bytes += "0 ";
        bytes += "] /After] 9";
        pdf::Lexer lex(bytes.data(), bytes.size(), c.budget);
        size_t pos = 0;
        pdf::Value v = lex.Parse(pos);
        EXPECT_EQ(c.dropped, lex.Dropped());
        EXPECT_EQ(bytes.size() - 2, pos);
        const std::vector<pdf::Value>& outer = v.Items();
        ASSERT_EQ(c.outer, outer.size());
        if (c.outer == 0) continue;
        EXPECT_EQ(c.kept, outer[0].Items().size());
        EXPECT_TRUE(outer[1].IsName("After"));
    }
}

// A stream asked for up to a limit it passes gives its first bytes, compressed or not; that
// prefix is never taken later for the whole stream.
TEST(PdfReader, AStreamCutAtItsLimitGivesItsFirstBytes) {
    std::string data;
    for (int k = 0; k < 1000; ++k) data += char('a' + k % 26);
    hostilepdf::Pdf file = hostilepdf::Skeleton();
    file.Add(hostilepdf::Stream("/Filter/FlateDecode", hostilepdf::Deflate(data)));
    file.Add(hostilepdf::Stream("", data));
    const std::string bytes = file.Write();
    pdf::Document doc(bytes.data(), bytes.size());
    for (int number : {4, 5}) {
        SCOPED_TRACE(number);
        pdf::Value ref;
        ref.type = pdf::Value::Reference;
        ref.objectNumber = number;
        auto cut = doc.Stream(ref, 100, true);
        ASSERT_TRUE(cut);
        EXPECT_EQ(data.substr(0, 100), *cut);
        EXPECT_FALSE(doc.Stream(ref, 100));
        auto whole = doc.Stream(ref);
        ASSERT_TRUE(whole);
        EXPECT_EQ(data, *whole);
        // Kept whole, and still cut when asked.
        cut = doc.Stream(ref, 10, true);
        ASSERT_TRUE(cut);
        EXPECT_EQ(data.substr(0, 10), *cut);
    }
}
