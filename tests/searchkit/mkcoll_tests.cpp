// The collection builder: source texts, page/paragraph/sentence layout, the PDFs it writes and
// the program's command line with the collection list.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdlib>
#include <regex>
#include <set>
#include "CollectionBuilder.h"
#include "CollectionNames.h"
#include "IndexReader.h"
#include "IndexWriter.h"
#include "MountList.h"
#include "ProcessorTime.h"
#include "KitFixture.h"
#include "PdfWriter.h"
#include "SourceDocument.h"
#include "TextLayout.h"

namespace {

std::string ReadFile(const std::string& path) { return kittest::ReadBytes(path); }

// A failed ASSERT here returns only from this helper; the calling test records the failure and
// keeps running, so later checks may report follow-on failures.
void WriteFile(const std::string& path, const std::string& text) { ASSERT_TRUE(kittest::WriteText(path, text)) << path; }

// Any attributes count, so a folder is reported as existing just like a file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The number after the first "key " in the first kilobyte, as the hosted viewer reads it.
long FirstKilobyteNumber(const std::string& pdf, const std::string& key)
{
    // Only the head is searched, and substr clamps when the PDF is shorter than 1024 bytes. The
    // trailing space in the search keeps "/L" from matching a longer key such as "/Length". For a
    // head holding "/E 900 " and key "/E", atol starts at "900" and returns 900.
    std::string head = pdf.substr(0, 1024);
    size_t at = head.find(key + " ");
    // A missing key gives -1, so checks expecting a positive or exact value fail.
    if (at == std::string::npos) return -1;
    return atol(head.c_str() + at + key.size() + 1);
}

class TempRoot {
public:
    // Each instance gets its own fresh root, and the destructor deletes the whole tree, so a test
    // leaves nothing behind even when its assertions fail.
    TempRoot() : path(kittest::MakeTempRoot("mkcoll")) {}
    ~TempRoot() { kittest::RemoveTree(path); }
    std::string path;
};

// Returns the exit code: in these tests 0 is success, 1 a refused build and 2 a usage error.
int RunMkcoll(const std::string& args) { return kittest::RunProgram("mkcoll.exe", args); }

// The text lines of a PDF's content streams, in order.
std::vector<std::string> ShownLines(const std::string& pdf)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // Each line is the text between "\n(" and the next ") Tj T*\n", kept exactly as written, so
    // escapes such as "\(" stay in place. For "\n(one) Tj T*\n(two) Tj T*\n" the result is {"one",
    // "two"}.
    while ((at = pdf.find("\n(", at)) != std::string::npos) {
        size_t end = pdf.find(") Tj T*\n", at);
        // A start with no closing marker ends the scan rather than taking the rest of the file.
        if (end == std::string::npos) break;
        lines.push_back(pdf.substr(at + 2, end - at - 2));
        // Resuming at the end marker, not past it, lets the newline that closes one line serve as
        // the "\n" that opens the next.
        at = end;
    }
    return lines;
}

// The files of a folder, by name.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    // A missing folder gives an empty set. Subfolders are listed too, which lets callers check
    // that a collection folder holds only docs and collect.
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (strcmp(fd.cFileName, ".") != 0 && strcmp(fd.cFileName, "..") != 0) names.insert(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// The document keys that a collection's index holds.
std::set<std::string> IndexedKeys(const std::string& base)
{
    std::set<std::string> keys;
    searchkit::IndexReader::OpenResult result;
    // A collection that was never built, or whose index cannot be opened, yields an empty set,
    // which is what failed builds are compared against.
    auto index = searchkit::IndexReader::Open(base + "\\collect", &result);
    if (!index) return keys;
    for (uint32_t d = 0; d < index->DocCount(); ++d) {
        std::string_view key;
        bool found = false;
        // Documents lacking the key field, or whose lookup fails, are left out.
        if (index->Field(d, "VdkVgwKey", &key, &found) && found) keys.emplace(key);
    }
    return keys;
}

// A library root with source texts and one collection's options.
class BuildTest : public ::testing::Test {
protected:
    // Writes the source NAME.txt (or NAME when it has an extension) and returns its path.
    std::string Source(const std::string& name, const std::string& text)
    {
        // The folder may already exist; that failed call is harmless and ignored.
        CreateDirectoryA((root.path + "\\src").c_str(), nullptr);
        // A name with any dot is used as given, so "nul.txt" stays as is while "good" becomes
        // "good.txt".
        std::string path = root.path + "\\src\\" + name + (name.find('.') == std::string::npos ? ".txt" : "");
        WriteFile(path, text);
        return path;
    }
    CollectionOptions Options(const std::string& dir, const std::vector<std::string>& sources,
                              const std::string& title = "Guide Books")
    {
        CollectionOptions o;
        o.kit = 3;
        o.root = root.path;
        o.directory = dir;
        o.title = title;
        o.sources = sources;
        return o;
    }
    // The error is cleared first so each check reads only this build's message.
    bool Build(const CollectionOptions& o) { error.clear(); return CollectionBuilder::Build(o, &error); }
    // Collections live under root\collect, beside the mount.dat list that MountText reads.
    std::string Base(const std::string& dir) const { return root.path + "\\collect\\" + dir; }
    std::string MountText() const { return ReadFile(root.path + "\\collect\\mount.dat"); }

    TempRoot root;
    std::string error;
};

TEST(SourceDocumentTest, HeaderFieldsThenBody)
{
    SourceDocument d;
    std::string error;
    // Header lines split at their first colon only, so "A: B" stays whole, and values are trimmed,
    // so "  Pump " becomes "Pump". The blank line ends the header, CRLF endings are accepted, and
    // the body keeps its form feeds.
    ASSERT_TRUE(SourceDocument::Parse("DocumentTitle: A: B\r\nProductName:  Pump \r\n\r\nbody\r\n\fpage 2\f\n", &d, &error));
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_EQ(d.fields[0], (std::pair<std::string, std::string>("DocumentTitle", "A: B")));
    EXPECT_EQ(d.fields[1].second, "Pump");
    EXPECT_EQ(d.body, "body\r\n\fpage 2\f\n");
    // Pages split at form feeds; the piece after the last form feed, a lone newline, makes no
    // page, while "body\r\n" keeps its line end.
    EXPECT_EQ(d.Pages(), (std::vector<std::string>{"body\r\n", "page 2"}));

    // A leading blank line means an empty header, and that newline is not part of the body.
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
    // Words are runs of letters and digits, so "Six-7" gives two words and "e.g.x" three. The text
    // has three pages, the middle one empty between two form feeds; the newline after the last
    // form feed adds none.
    searchkit::TextLayout t = searchkit::LayoutText(
        "One two. Three? Four!\nfive\n\n  \nSix-7 e.g.x\f\fEight 9th\n\f\n");
    std::vector<std::string> words(t.words.begin(), t.words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"One", "two", "Three", "Four", "five", "Six", "7", "e", "g", "x",
                                               "Eight", "9th"}));
    // 10 words before the first form feed, 0 on the empty page, 2 on the last.
    EXPECT_EQ(t.pageWords, (std::vector<uint32_t>{10, 0, 2}));
    // A blank line, even one holding only spaces, starts a paragraph at word 5 ("Six"), and the
    // new page starts one at word 10 ("Eight").
    EXPECT_EQ(t.paragraphStarts, (std::vector<uint32_t>{0, 5, 10}));
    // A sentence starts after each ".", "?" or "!" and at each paragraph: "Three" at 2, "Four" at
    // 3, "five" at 4, "Six" at 5, and inside "e.g.x" both "g" at 8 and "x" at 9, since each period
    // ends a sentence.
    EXPECT_EQ(t.sentenceStarts, (std::vector<uint32_t>{0, 2, 3, 4, 5, 8, 9, 10}));
    // Empty text still yields one page, with no words.
    EXPECT_EQ(searchkit::LayoutText("").pageWords, (std::vector<uint32_t>{0}));
}

TEST(PdfWriterTest, LinearisationHintsAndPermanentIdentifier)
{
    // Three pages: one with characters that need escaping, one 300 characters long, and one
    // without a final newline.
    std::vector<std::string> pages = {"First page (with parentheses) and a back\\slash.\n",
                                      std::string(300, 'w') + "\n", "Third"};
    std::string pdf = PdfWriter::Build(pages, "Title", "dir/docs/a.pdf");
    EXPECT_EQ(pdf.compare(0, 8, "%PDF-1.4"), 0);
    // /L in the head must equal the file size, so any byte added after the head is written breaks
    // this.
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/L"), long(pdf.size()));
    long end = FirstKilobyteNumber(pdf, "/E");
    EXPECT_GT(end, 0);
    EXPECT_LT(end, long(pdf.size()));
    EXPECT_NE(pdf.substr(0, end).find("/Type /Page "), std::string::npos);  // the first page lies before /E
    // /N counts the pages, three here.
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/N"), 3);

    // Every cross-reference entry points at its object, and startxref at the table.
    size_t xref = pdf.find("\nxref\n") + 1;
    // startxref points at the "xref" keyword itself, one past the newline found.
    EXPECT_EQ(atol(pdf.c_str() + pdf.rfind("startxref\n") + 10), long(xref));
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/T"), long(xref));
    std::smatch m;
    std::string table = pdf.substr(xref);
    ASSERT_TRUE(std::regex_search(table, m, std::regex("xref\n0 (\\d+)\n")));
    int count = std::stoi(m[1]);
    // The subsection starts at object 0, so 13 entries cover objects 0 to 12.
    EXPECT_EQ(count, 13);
    for (int k = 1; k < count; ++k) {
        // Each cross-reference entry is 20 bytes, as the PDF format fixes, and entry 0 directly
        // follows the subsection header; entry k therefore starts 20*k bytes after it, e.g. entry
        // 1 at the header length plus 20.
        long offset = atol(table.c_str() + m.length(0) + 20 * k);
        // The compared length covers "k 0 obj": for k = 12 that is 2 digits plus 6, the 8 bytes of
        // "12 0 obj".
        EXPECT_EQ(pdf.compare(size_t(offset), std::to_string(k).size() + 6, std::to_string(k) + " 0 obj"), 0) << k;
    }
    // Parentheses and backslashes are escaped with a backslash inside the content string.
    EXPECT_NE(pdf.find("(First page \\(with parentheses\\) and a back\\\\slash.) Tj"), std::string::npos);

    // Both identifier halves are 16 bytes written as uppercase hex.
    std::regex id("/ID \\[<([0-9A-F]{32})> <([0-9A-F]{32})>\\]");
    ASSERT_TRUE(std::regex_search(pdf, m, id));
    std::string permanent = m[1], changing = m[2];
    // Different content at the same path keeps the first half and changes the second.
    std::string other = PdfWriter::Build({"changed text"}, "Title", "dir/docs/a.pdf");
    ASSERT_TRUE(std::regex_search(other, m, id));
    EXPECT_EQ(m[1], permanent);  // the same document keeps its identifier
    EXPECT_NE(m[2], changing);
    // The first half follows the path: a.pdf and b.pdf must differ within their first ten hex
    // digits.
    std::string second = PdfWriter::Build(pages, "Title", "dir/docs/b.pdf");
    ASSERT_TRUE(std::regex_search(second, m, id));
    EXPECT_NE(m[1].str().substr(0, 10), permanent.substr(0, 10));  // the first five bytes differ
}

TEST(PdfWriterTest, LinesWrapAtTheLastSpaceWithinTheWidth)
{
    // Lines hold at most 95 characters, so these lengths sit at and just past the width.
    const std::string a95(95, 'a'), b10(10, 'b');
    // A space at index 95 lies past the width, so that line is cut hard and the space starts the
    // next one. A lone leading space would leave an empty line, so that line is cut hard at 95
    // instead. A line of exactly 95 followed by CRLF gives no extra empty line, while an empty
    // line between text is kept.
    struct { const char* what; std::string page; std::vector<std::string> lines; } cases[] = {
        {"short lines", "one\r\ntwo\n\nthree", {"one", "two", "", "three"}},
        {"no space", a95 + a95 + b10, {a95, a95, b10}},
        {"cut at the last space", "word " + a95, {"word", a95}},
        {"a space right at the width", a95 + " " + b10, {a95, " " + b10}},
        {"a space first", " " + a95 + "b", {" " + a95.substr(0, 94), "ab"}},
        {"exactly the width", a95 + "\r\n", {a95}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownLines(PdfWriter::Build({c.page}, "T", "k")), c.lines);
    }
}

TEST(PdfWriterTest, AVeryLongLineWrapsInLinearTime)
{
    // 8 MB on one line: words, then a long run without any space. Wrapping that copied the
    // rest of the line for every cut took minutes here.
    std::string line;
    while (line.size() < 6000000) line += "pump valve engine ";
    // The final 2 MB has no space, so it can only be cut hard at the width.
    line += std::string(2000000, 'x');
    // Processor time, not wall time, so waiting on other processes does not count against the
    // limit.
    const ULONGLONG started = testtime::ProcessorMilliseconds();
    std::string pdf = PdfWriter::Build({line}, "Long", "dir/docs/long.pdf");
    EXPECT_LT(testtime::ProcessorMilliseconds() - started, 10000u) << "ms of processor time";
    std::vector<std::string> lines = ShownLines(pdf);
    size_t shown = 0;
    for (const std::string& l : lines) {
        EXPECT_LE(l.size(), 95u);
        shown += l.size();
    }
    // Each cut at a space drops at most that one space, so adding one per line must cover the
    // whole input.
    EXPECT_GE(shown + lines.size(), line.size());   // every character but the spaces cut at
    // The final line comes from the space-free tail, cut hard.
    EXPECT_EQ(lines.back().find_first_not_of('x'), std::string::npos);
}

TEST(CollectionNamesTest, DevicesAndPathsThatLeaveTheCollection)
{
    // Device names match in any case, with or without an extension, even with a space before the
    // extension, more than one dot or a stream suffix after a colon; the console names ending in
    // "$" count too.
    for (const char* name : {"nul", "NUL", "nul.txt", "aux.txt", "Aux .txt", "con", "PRN.x.y", "com1", "COM9.pdf",
                             "lpt1", "LPT0.log", "COM\xB9", "CONIN$", "conout$.x", "nul:stream"})
        EXPECT_TRUE(IsDeviceName(name)) << name;
    // Names that only contain or extend a device name are ordinary: "com10", "nul1", "xnul", or a
    // device name used as an extension.
    for (const char* name : {"", "null", "nul1", "auxiliary.txt", "console", "com10", "xnul", "a.nul", "manual"})
        EXPECT_FALSE(IsDeviceName(name)) << name;
    // PlainName also refuses dot names, separators, colons and the empty name.
    for (const char* name : {"nul", "aux.txt", "com1", "..", ".", "a/b", "a:b", ""}) EXPECT_FALSE(PlainName(name)) << name;

    // Accepted: the folder alone, either slash, "." segments, doubled separators, ".." inside a
    // file name, and the folder in other letters.
    for (const char* path : {"guide", "guide/docs/a.pdf", "GUIDE\\docs\\a.pdf", "guide/./a/b.pdf", "guide//x.pdf",
                             "guide/docs/a..b.pdf"})
        EXPECT_TRUE(PathInsideCollection(path, "guide")) << path;
    // Refused: any ".." segment even when the path climbs back in, segments made of dots even with
    // a trailing space, rooted, UNC and drive paths, a drive after the folder, another folder, a
    // device segment, the empty path and a path not starting with the folder.
    for (const char* path : {"../x", "guide/../other/x.pdf", "guide/../../etc/passwd", "guide\\..\\x",
                             "guide/.../x", "guide/.. /x", "/etc/passwd", "\\\\server\\share\\x", "C:/x",
                             "guide/C:/x", "other/docs/x.pdf", "guide/nul", "guide/docs/aux.pdf", "", "docs/x.pdf"})
        EXPECT_FALSE(PathInsideCollection(path, "guide")) << path;
}

TEST_F(BuildTest, SourcesNamedLikeDevicesAreRefusedBeforeTheyAreRead)
{
    const std::string good = Source("good", "\ngood text\n");
    for (const char* name : {"nul.txt", "aux.txt", "CON.txt", "com1.txt", "lpt9.log", "Nul .txt", "prn"}) {
        SCOPED_TRACE(name);
        std::string device = root.path + "\\src\\" + name;   // never made: it would be the device
        // Even with a good source first, the build fails and no collection folder appears.
        EXPECT_FALSE(Build(Options("guide", {good, device})));
        EXPECT_NE(error.find("is the name of a device"), std::string::npos) << error;
        EXPECT_FALSE(Exists(Base("guide")));
    }
    // A collection folder named like a device is refused too, and no collection list is created.
    EXPECT_FALSE(Build(Options("nul", {good})));
    EXPECT_FALSE(Build(Options("com1", {good})));
    EXPECT_FALSE(Exists(root.path + "\\collect\\mount.dat"));
    // Names that merely begin with "nul" or "aux" build normally.
    EXPECT_TRUE(Build(Options("guide", {good, Source("nullable", "\nfine\n"), Source("auxiliary", "\nfine\n")})));
}

TEST_F(BuildTest, VgwPathMustStayInsideTheCollection)
{
    const std::string plain = Source("plain", "\nplain\n");
    for (const char* path : {"../elsewhere/x.pdf", "guide/../../x.pdf", "other/docs/x.pdf", "C:/Windows/win.ini",
                             "guide/docs/nul"}) {
        SCOPED_TRACE(path);
        // The same source file is rewritten each round with the next VgwPath.
        const std::string source = Source("escape", std::string("VgwPath: ") + path + "\n\nbody\n");
        EXPECT_FALSE(Build(Options("guide", {plain, source})));
        EXPECT_NE(error.find("VgwPath"), std::string::npos) << error;
        EXPECT_FALSE(Exists(Base("guide")));
    }
    // A VgwPath under the collection's own docs folder is accepted.
    EXPECT_TRUE(Build(Options("guide", {plain, Source("inside", "VgwPath: guide/docs/inside.pdf\n\nbody\n")})));
}

TEST_F(BuildTest, TheCollectionListKeepsWhatTheProgramReads)
{
    const std::string src = Source("doc", "\nsome text\n");
    const std::string list = root.path + "\\collect\\mount.dat";
    CreateDirectoryA((root.path + "\\collect").c_str(), nullptr);
    // "Guide Books;guide" is 17 bytes: after a filler of 2383 bytes it ends at byte 2400.
    const std::string filler = "Filler;" + std::string(2374, 'f') + "\r\n";
    ASSERT_EQ(filler.size(), 2383u);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "T" + std::to_string(i) + ";d" + std::to_string(i) + "\r\n";
    // A folder already listed, in any letters, is accepted even in a list beyond the limit, and
    // its build keeps exactly one entry; each refusal must name its reason.
    struct { const char* what; std::string before; std::string title; bool built; std::string message; } cases[] = {
        {"a line that ends at byte 2400", filler, "Guide Books", true, ""},
        {"a line one byte longer", filler, "Guide Books!", false, "only the first 2400 bytes"},
        {"a title longer than the list the program reads", "", std::string(2400, 'T'), false, "2400 bytes"},
        {"a list already beyond the limit", std::string(3000, 'T') + ";t\r\n", "Guide Books", false, "2400 bytes"},
        {"a list already beyond the limit that lists the folder",
         std::string(3000, 'T') + ";t\r\nGuide Books;guide\r\n", "Guide Books", true, ""},
        {"the folder listed under another title", "Old Title;guide\r\n", "Guide Books", false, "\"Old Title\""},
        {"the folder listed in other letters", "Guide Books;GUIDE\r\n", "Guide Books", true, ""},
        {"50 collections", fifty, "Guide Books", false, "at most 50"},
        {"a lone title", "A;a\r\nLonely\r\n", "Guide Books", false, "no folder"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the collection folder, so Exists reflects only this build.
        searchkit::RemoveTree(Base("guide"));
        WriteFile(list, c.before);
        EXPECT_EQ(Build(Options("guide", {src}, c.title)), c.built) << error;
        EXPECT_EQ(Exists(Base("guide")), c.built);
        if (c.built) {
            MountList after(list);
            size_t lines = 0;
            // Entries match the folder in any letters, so "GUIDE" and "guide" count as one.
            for (const auto& p : after.Pairs()) lines += lstrcmpiA(p.second.c_str(), "guide") == 0;
            EXPECT_EQ(lines, 1u);
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // A refused build leaves the list byte for byte as it was.
            EXPECT_EQ(MountText(), c.before);
        }
    }
    // The program's user reads the reason.
    WriteFile(list, "");
    std::string output;
    // The program exits with 1 and prints the same reason for its user.
    EXPECT_EQ(kittest::RunProgram("mkcoll.exe", "--kit 3 --root \"" + root.path + "\" --collection guide --title " +
                                                    std::string(2400, 'T') + " \"" + src + "\"", &output), 1);
    EXPECT_NE(output.find("reads only the first 2400 bytes of the collection list"), std::string::npos) << output;
}

TEST_F(BuildTest, DocsHoldExactlyTheIndexedDocuments)
{
    const std::string one = Source("one", "DocumentTitle: One\n\nfirst text\n");
    const std::string two = Source("two", "DocumentTitle: Two\n\nsecond text\n");
    const std::string three = Source("three", "\nthird text\n");
    const std::string broken = Source("broken", "Colour: red\n\nnot a field\n");
    const std::string docs = Base("guide") + "\\docs";
    const std::string index = Base("guide") + "\\collect\\index.dat";
    using Names = std::set<std::string>;

    // Each source yields docs\NAME.pdf, keyed in the index as collection/docs/NAME.pdf with
    // forward slashes.
    ASSERT_TRUE(Build(Options("guide", {one, two, three}))) << error;
    EXPECT_EQ(FilesIn(docs), (Names{"one.pdf", "two.pdf", "three.pdf"}));
    EXPECT_EQ(IndexedKeys(Base("guide")), (Names{"guide/docs/one.pdf", "guide/docs/two.pdf", "guide/docs/three.pdf"}));

    // A rebuild with fewer sources leaves no stale document.
    ASSERT_TRUE(Build(Options("guide", {two}))) << error;
    EXPECT_EQ(FilesIn(docs), Names{"two.pdf"});
    EXPECT_EQ(IndexedKeys(Base("guide")), Names{"guide/docs/two.pdf"});
    // Only docs and collect remain in the collection folder; nothing else is left beside them.
    EXPECT_EQ(FilesIn(Base("guide")), (Names{"docs", "collect"}));

    // A rebuild that fails on its last source changes nothing: not the documents, not the index.
    const std::string pdfBefore = ReadFile(docs + "\\two.pdf"), indexBefore = ReadFile(index);
    WriteFile(two, "DocumentTitle: Two, changed\n\nchanged text\n");
    // Source two is changed on disk and comes before the broken source, yet its PDF and the index
    // must stay byte-identical.
    EXPECT_FALSE(Build(Options("guide", {one, two, broken})));
    EXPECT_NE(error.find("unknown field"), std::string::npos) << error;
    EXPECT_EQ(FilesIn(docs), Names{"two.pdf"});
    EXPECT_EQ(ReadFile(docs + "\\two.pdf"), pdfBefore);
    EXPECT_EQ(ReadFile(index), indexBefore);
    EXPECT_EQ(FilesIn(Base("guide")), (Names{"docs", "collect"}));
    // A source that does not exist fails the same way and also leaves docs untouched.
    EXPECT_FALSE(Build(Options("guide", {one, root.path + "\\src\\missing.txt"})));
    EXPECT_EQ(FilesIn(docs), Names{"two.pdf"});

    // A first build that fails leaves no collection folder behind.
    EXPECT_FALSE(Build(Options("fresh", {one, broken})));
    EXPECT_FALSE(Exists(Base("fresh")));
    // The list still holds only the guide entry, written as title;folder with CRLF.
    EXPECT_EQ(MountText(), "Guide Books;guide\r\n");
}

TEST(MkcollTest, BuildsDocumentsIndexStyleAndCollectionList)
{
    TempRoot root;
    const std::string src = root.path + "\\Manual One.txt";
    // The source sets VdkVgwKey and NumPages itself; the PDF still reports three pages, counted
    // from the form feeds, not 99.
    WriteFile(src, "DocumentTitle: Manual One\nVdkVgwKey: ignored\nNumPages: 99\n\nPage one.\fPage two.\fPage three.\n");
    const std::string src2 = root.path + "\\notes.txt";
    WriteFile(src2, "\nJust notes.\n");
    std::string args = "--kit 3 --root \"" + root.path + "\" --collection guide --title \"Guide Books\" \"" + src +
                       "\" \"" + src2 + "\"";
    ASSERT_EQ(RunMkcoll(args), 0);
    const std::string base = root.path + "\\collect\\guide";
    // The PDF takes the source's name, space included.
    std::string pdf = ReadFile(base + "\\docs\\Manual One.pdf");
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/L"), long(pdf.size()));
    EXPECT_GT(FirstKilobyteNumber(pdf, "/E"), 0);
    EXPECT_EQ(FirstKilobyteNumber(pdf, "/N"), 3);
    EXPECT_NE(pdf.find("/ID [<"), std::string::npos);
    EXPECT_TRUE(Exists(base + "\\docs\\notes.pdf"));
    EXPECT_TRUE(Exists(base + "\\collect\\index.dat"));
    // A kit 3 build writes the style file.
    EXPECT_TRUE(Exists(base + "\\collect\\style\\vgwfsys.cfg"));

    // Built again, the collection list keeps one entry; as a 2.x collection it loses its style file.
    ASSERT_EQ(RunMkcoll(args), 0);
    EXPECT_EQ(ReadFile(root.path + "\\collect\\mount.dat"), "Guide Books;guide\r\n");
    // Swaps the 7 characters "--kit 3" for "--kit 2".
    args.replace(args.find("--kit 3"), 7, "--kit 2");
    ASSERT_EQ(RunMkcoll(args), 0);
    EXPECT_FALSE(Exists(base + "\\collect\\style\\vgwfsys.cfg"));
    ASSERT_EQ(RunMkcoll("--kit 2 --root \"" + root.path + "\" --collection other --title Other \"" + src2 + "\""), 0);
    // A new collection is appended after the existing one.
    EXPECT_EQ(ReadFile(root.path + "\\collect\\mount.dat"), "Guide Books;guide\r\nOther;other\r\n");

    // Refused: a folder that is not one plain name, a title with ";", usage errors.
    EXPECT_EQ(RunMkcoll("--kit 3 --root \"" + root.path + "\" --collection ..\\up --title T \"" + src2 + "\""), 1);
    EXPECT_EQ(RunMkcoll("--kit 3 --root \"" + root.path + "\" --collection x --title \"a;b\" \"" + src2 + "\""), 1);
    // Kit 4 is refused with 1 like other refusals; giving no sources at all is a usage error, 2.
    EXPECT_EQ(RunMkcoll("--kit 4 --root \"" + root.path + "\" --collection x --title T \"" + src2 + "\""), 1);
    EXPECT_EQ(RunMkcoll("--root \"" + root.path + "\" --collection x --title T"), 2);
    EXPECT_FALSE(Exists(root.path + "\\collect\\up"));
}

// Sources given as folders and list files: a collection of any size is built in one call.
TEST(MkcollTest, SourcesFromFoldersAndListFiles)
{
    TempRoot root;
    const std::string folder = root.path + "\\src", more = root.path + "\\more";
    // sub.txt is made as a folder, so its .txt name must not make it a source.
    for (const std::string& f : {folder, more, folder + "\\sub.txt"}) CreateDirectoryA(f.c_str(), nullptr);
    WriteFile(folder + "\\b.txt", "\nbee\n");
    WriteFile(folder + "\\A.TXT", "\nay\n");
    // c.txtx must be skipped: only a .txt extension, in any letters, counts.
    WriteFile(folder + "\\c.txtx", "\nnot a source\n");
    // A file in a subfolder is not picked up through the folder, only when named directly.
    WriteFile(folder + "\\sub.txt\\d.txt", "\nbelow\n");
    WriteFile(more + "\\e.txt", "\neee\n");
    WriteFile(more + "\\f.txt", "\neff\n");
    const std::string list = root.path + "\\sources.lst";
    // The list mixes CRLF and LF, a blank line, trailing spaces and a folder entry.
    WriteFile(list, more + "\\e.txt\r\n\r\n" + more + "\\f.txt  \n" + folder + "\n");
    const std::string emptyFolder = root.path + "\\empty";
    CreateDirectoryA(emptyFolder.c_str(), nullptr);
    const std::string base = "--kit 3 --root \"" + root.path + "\" --title T --collection ";
    // keys is what the index must hold afterwards; failed runs build none. A name twice means
    // b.txt reached both through the folder and by name.
    struct {
        const char* what;
        std::string args;
        int exit;
        std::set<std::string> keys;
    } cases[] = {
        {"a folder", "one \"" + folder + "\"", 0, {"one/docs/A.pdf", "one/docs/b.pdf"}},
        {"a list file", "two \"@" + list + "\"", 0, {"two/docs/e.pdf", "two/docs/f.pdf", "two/docs/A.pdf", "two/docs/b.pdf"}},
        {"a list and a file", "three \"@" + list + "\" \"" + folder + "\\sub.txt\\d.txt\"", 0,
         {"three/docs/e.pdf", "three/docs/f.pdf", "three/docs/A.pdf", "three/docs/b.pdf", "three/docs/d.pdf"}},
        {"a folder without sources", "four \"" + emptyFolder + "\"", 1, {}},
        {"a list that cannot be read", "five \"@" + root.path + "\\nosuch.lst\"", 1, {}},
        {"a name twice", "six \"" + folder + "\" \"" + folder + "\\b.txt\"", 1, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        EXPECT_EQ(kittest::RunProgram("mkcoll.exe", base + c.args, &output), c.exit) << output;
        // The collection folder is the first word of each case's arguments.
        const std::string dir = c.args.substr(0, c.args.find(' '));
        EXPECT_EQ(IndexedKeys(root.path + "\\collect\\" + dir), c.keys);
        // Every failure message starts with "mkcoll: ".
        if (c.exit != 0) EXPECT_NE(output.find("mkcoll: "), std::string::npos) << output;
    }
}

}  // namespace
