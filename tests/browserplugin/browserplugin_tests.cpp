#include "TestFiles.h"
#include "DrawnText.h"
#include <gtest/gtest.h>
#include "browserplugin.h"
#include "DocumentImage.h"
#include "PdfWriter.h"
#include "../viewer/hostilepdf.h"
#include "../viewer/pdffixture.h"
#include "ProcessorTime.h"
#include <windows.h>
#include <psapi.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using browserplugin::DocumentImage;

namespace {

TEST(DocumentImageTest, KeepsWhatArrivesAndNamesTheGaps) {
    DocumentImage image;
    ASSERT_TRUE(image.Reset(100));
    EXPECT_FALSE(image.Complete());
    const std::string data(100, 'x');
    struct Step {
        int64_t offset;
        uint32_t count;
        uint32_t kept;
    } steps[] = {
        {10, 20, 20},    // [10,30)
        {25, 10, 10},    // overlaps: [10,35)
        {90, 30, 10},    // cut at the end: [90,100)
        {100, 5, 0},     // behind the end
        {-1, 5, 0},      // before the start
    };
    for (const Step& s : steps) EXPECT_EQ(s.kept, image.Put(s.offset, data.data(), s.count)) << s.offset;
    using Gaps = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ((Gaps{{0, 10}, {35, 25}, {60, 25}, {85, 5}}), image.Missing(25, 10));
    EXPECT_EQ((Gaps{{0, 10}, {35, 25}}), image.Missing(25, 2));
    EXPECT_TRUE(image.Has(12, 20));
    EXPECT_FALSE(image.Has(30, 10));
    image.Put(0, data.data(), 10);
    image.Put(35, data.data(), 55);
    EXPECT_TRUE(image.Complete());
    EXPECT_TRUE(image.Missing(25, 10).empty());
    EXPECT_FALSE(image.Reset(DocumentImage::kMaxLength + 1));
}

TEST(DocumentImageTest, ReadsEachPagesTextFromItsContentStream) {
    std::string pdf = PdfWriter::Build({"Pump manual\nValve (left) and \\ seal", "", "Third page"}, "Pumps", "x");
    auto pages = browserplugin::PageTexts(pdf.data(), pdf.size());
    ASSERT_EQ(3u, pages.size());
    EXPECT_EQ((std::vector<std::string>{"Pump manual", "Valve (left) and \\ seal"}), pages.Lines(0));
    EXPECT_EQ((std::vector<std::string>{"Pump manual"}), pages.Lines(0, 1));
    EXPECT_TRUE(pages.Lines(1).empty());
    EXPECT_EQ((std::vector<std::string>{"Third page"}), pages.Lines(2));
    EXPECT_TRUE(pages.Lines(3).empty());
    // A cut-off file: the pages before the cut keep their text, nothing runs past the end.
    auto cut = browserplugin::PageTexts(pdf.data(), pdf.size() / 2);
    EXPECT_LE(cut.size(), 3u);
    EXPECT_TRUE(browserplugin::PageTexts("", 0).empty());
}

// A one-page file whose page shows content with the resources given (objects 5 on: objects[k]
// is object 5 + k).
std::string OnePage(const std::string& content, const std::string& resources = "",
                    const std::vector<std::string>& objects = {}, const std::string& contentEntries = "") {
    hostilepdf::Pdf pdf = hostilepdf::Skeleton("[3 0 R]", "", "/Contents 4 0 R/Resources <<" + resources + ">>");
    pdf.Add(hostilepdf::Stream(contentEntries, content));
    for (const std::string& object : objects) pdf.Add(object);
    return pdf.Write();
}

std::vector<std::string> PageLines(const std::string& bytes, size_t page = 0) {
    const browserplugin::DocumentText pages = browserplugin::PageTexts(bytes.data(), bytes.size());
    return pages.Lines(page);
}

// The data of an inline image is no text, however it is written: the image ends after the
// length its dictionary gives when an "EI" follows there, else at the first "EI" between
// spaces; a length past the end of the content is no length. Comments are not content.
TEST(DocumentImageTest, InlineImageDataAndCommentsAreNotText) {
    struct Case {
        const char* content;
        std::vector<std::string> lines;
    } cases[] = {
        {"(before)' BI /W 8 /H 1 /L 8 ID (ABC) EI\nEI (after)'", {"before", "after"}},
        {"(before)' BI /W 8 /H 1 /Length 8 ID (ABC) EI\nEI (after)'", {"before", "after"}},
        {"(before)' BI /W 4 /H 1 /CS /G ID ABC(x\nEI Q (after)'", {"before", "after"}},
        {"(before)' BI /W 4 /H 1 /D [0 1]ID (((\nEI (after)'", {"before", "after"}},
        {"(before)' BI /W 4 /H 1 /L 99999 ID abcd EI (after)'", {"before", "after"}},   // a length past the end
        {"(before)' BI /W 4 /H 1 /L 2 ID abcd EI (after)'", {"before", "after"}},       // no EI after the length
        {"(before)' BI /W 4 /H 1 ID (ABC)EI(more)'", {"before"}},                      // no end: all data
        {"(one)' /ID (two)' ID (three)'", {"one", "two", "three"}},                     // no image begun
        {"(one)' BI", {"one"}},                                                          // begun, no data
        {"% BI /W 1 ID\n(one)' % (two)' BI\n(three)'", {"one", "three"}},               // comments
        {"% note (\n(one)' %)'\n(two)'", {"one", "two"}},
        {"(a % b)'", {"a % b"}},                                                         // no comment in a string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(c.lines, PageLines(OnePage(std::string("BT /F1 10 Tf 12 TL ") + c.content + " ET")));
    }
}

// What text extractors read: strings (literal and hexadecimal) decoded, their codes mapped to
// characters through each font's /ToUnicode map or its encoding and glyph names, the glyphs
// gathered into words and lines by where they stand, forms followed; and a note where a page has
// text it cannot show.
TEST(DocumentImageTest, ReadsTheTextAsTheFontsTellIt) {
    using browserplugin::DocumentText;
    const std::string unknown = DocumentText::NoteText(DocumentText::kUnknownCharacters);
    const std::string undecoded = DocumentText::NoteText(DocumentText::kUndecodedContent);
    // A Type 0 font with Identity-H codes and a map: <0001> "H", <0002> the fi ligature, <0010>
    // to <0029> "a" to "z".
    const std::string type0 = "<</Type/Font/Subtype/Type0/BaseFont/LMRoman10/Encoding/Identity-H/DescendantFonts [6 0 R]"
                              "/ToUnicode 7 0 R>>";
    const std::string cidFont = "<</Type/Font/Subtype/CIDFontType0/BaseFont/LMRoman10/DW 500>>";
    const std::string map = hostilepdf::Stream(
        "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "2 beginbfchar <0001> <0048> <0002> <FB01> endbfchar\n"
            "1 beginbfrange <0010> <0029> <0061> endbfrange endcmap end end");
    const std::string f1 = "/Font <</F1 5 0 R>>";
    auto simple = [](const std::string& encoding) {
        return "<</Type/Font/Subtype/Type1/BaseFont/CMR10/FirstChar 0/LastChar 255/Widths [" + std::string(256 * 4, ' ') +
               "]" + encoding + ">>";
    };
    std::string widths;
    for (int k = 0; k < 256; ++k) widths += "500 ";
    auto withWidths = [&](std::string font) {
        font.replace(font.find("[") + 1, 256 * 4, widths);
        return font;
    };
    // An embedded Type 1 program whose encoding puts "B" at 65 and the fi ligature at 12.
    const std::string clearText = "%!PS-AdobeFont-1.0: CMR10\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                                  "dup 12 /fi put\ndup 65 /B put\nreadonly def\ncurrentfile eexec\n";
    const std::string program = hostilepdf::Stream("/Length1 " + std::to_string(clearText.size()) + "/Length2 0/Length3 0",
                                                   clearText);
    const std::string form = [] {
        return hostilepdf::Stream("/Type/XObject/Subtype/Form/BBox [0 0 100 100]/Resources <</XObject <</Me 6 0 R/In 7 0 R>>>>",
                                  "BT /F1 10 Tf 72 700 Td (in the form)Tj ET /Me Do /In Do");
    }();
    const std::string inner =
        hostilepdf::Stream("/Type/XObject/Subtype/Form/BBox [0 0 100 100]", "BT 72 600 Td (nested)Tj ET");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"hexadecimal strings through a Type 0 font's map",
         OnePage("BT /F1 10 Tf 72 700 Td [<0001 0014 001B 001B 001E>-333<0013 0014>30<0002 001D 0014>]TJ ET", f1,
                 {type0, cidFont, map}),
         {"Hello define"}},
        {"literal strings' escapes",
         OnePage("BT /F1 10 Tf 72 700 Td (\\050x\\051 a\\\\b \\(c\\) con\\\ntinued \\0615)Tj ET", f1,
                 {withWidths(simple("/Encoding/WinAnsiEncoding"))}),
         {"(x) a\\b (c) continued 15"}},
        {"TeX's names in /Differences",
         OnePage("BT /F1 10 Tf 72 700 Td (de\\014ne it\\047s \\173 \\174 \\134quoted\\042)Tj ET", f1,
                 {withWidths(simple("/Encoding <</Differences [12 /fi 34 /quotedblright 39 /quoteright 92 /quotedblleft "
                                    "123 /endash /emdash]>>"))}),
         {"define it\u2019s \u2013 \u2014 \u201cquoted\u201d"}},
        {"the base encodings",
         OnePage("BT /F1 10 Tf 72 700 Td (\\223caf\\351\\224)Tj 0 -12 Td /F2 10 Tf (caf\\216)Tj 0 -12 Td /F3 10 Tf "
                 "(it\\047s \\256)Tj 0 -12 Td /F4 10 Tf (\\223\\224)Tj ET",
                 "/Font <</F1 5 0 R/F2 6 0 R/F3 7 0 R/F4 8 0 R>>",
                 {simple("/Encoding/WinAnsiEncoding"), simple("/Encoding/MacRomanEncoding"), simple("/Encoding/StandardEncoding"),
                  simple("/Encoding/PDFDocEncoding")}),
         {"\u201ccaf\u00e9\u201d", "caf\u00e9", "it\u2019s fi", "fifl"}},
        {"the encoding built into an embedded program",
         OnePage("BT /F1 10 Tf 72 700 Td (A\\014)Tj ET", f1,
                 {"<</Type/Font/Subtype/Type1/BaseFont/CMR10/FontDescriptor 6 0 R>>",
                  "<</Type/FontDescriptor/FontName/CMR10/FontFile 7 0 R>>", program}),
         {"Bfi"}},
        {"glyph names of every form",
         OnePage("BT /F1 10 Tf 72 700 Td (\\001\\002\\003\\004\\005\\006)Tj ET", f1,
                 {simple("/Encoding <</Differences [1 /uni0041 /u00E9 /f_f_i /a.sc /parenleftBig /uni00430044]>>")}),
         {"A\u00e9ffia(CD"}},
        {"a bitmap font's glyphs named by their codes",
         OnePage("BT /F1 10 Tf 72 700 Td (bc)Tj ET", f1,
                 {"<</Type/Font/Subtype/Type3/FontMatrix [0.001 0 0 0.001 0 0]/FontBBox [0 0 1 1]/CharProcs <<>>"
                  "/FirstChar 98/LastChar 99/Widths [500 500]/Encoding <</Differences [98 /a98 /a99]>>>>"}),
         {"bc"}},
        {"words and lines by where the glyphs stand",
         OnePage("BT /F1 10 Tf 72 700 Td [(Ker)30(ning)-333(and)]TJ ( spaces)Tj 0 -12 Td (next line)Tj 2 Ts (2)Tj 0 Ts "
                 "( after)Tj ET BT /F1 10 Tf 72 600 Td (apart)Tj 100 0 Td (columns)Tj ET",
                 f1, {withWidths(simple("/Encoding/WinAnsiEncoding"))}),
         {"Kerning and spaces", "next line2 after", "apart columns"}},
        {"overprinted glyphs and accents drawn over letters",
         OnePage("BT /F1 10 Tf 72 700 Td (bold)Tj 0.2 0 Td (bold)Tj ET BT /F1 10 Tf 72 680 Td (caf)Tj 15 0 Td (\\023)Tj 0 0 Td (e)Tj ET",
                 f1, {withWidths(simple("/Encoding <</Differences [19 /acute]>>"))}),
         {"bold", "caf\u00e9"}},
        {"a word broken at the end of a line",
         OnePage("BT /F1 10 Tf 72 700 Td (a hyphen-)Tj 0 -12 Td (ated word)Tj 0 -12 Td (Next-)Tj 0 -12 Td (Line)Tj ET", f1,
                 {withWidths(simple("/Encoding/WinAnsiEncoding"))}),
         {"a hyphenated", "word", "Next-", "Line"}},
        {"right-to-left letters in the order read",
         OnePage("BT /F1 10 Tf 72 700 Td <0001 0002 0003>Tj 20 0 Td <0004>Tj ET", f1,
                 {"<</Type/Font/Subtype/Type0/BaseFont/Amiri/Encoding/Identity-H/DescendantFonts [6 0 R]/ToUnicode 7 0 R>>",
                  cidFont,
                  hostilepdf::Stream("", "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                         "4 beginbfchar <0001> <0645> <0002> <062A> <0003> <0646> <0004> <0031> endbfchar")}),
         {"1 \u0646\u062a\u0645"}},
        {"forms drawn, each once, in their own resources or the page's",
         OnePage("q 1 0 0 1 0 0 cm /Fm Do Q /Fm Do BT /F1 10 Tf 72 500 Td (page)Tj ET", f1 + "/XObject <</Fm 6 0 R>>",
                 {withWidths(simple("/Encoding/WinAnsiEncoding")), form, inner}),
         {"in the form", "nested", "page"}},
        {"a font that tells no characters",
         OnePage("BT /F1 10 Tf 72 700 Td <00010002>Tj /F2 10 Tf (shown)Tj ET", "/Font <</F1 5 0 R/F2 7 0 R>>",
                 {"<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts [6 0 R]>>", cidFont,
                  withWidths(simple("/Encoding/WinAnsiEncoding"))}),
         {unknown, "shown"}},
        {"content that is not decoded", OnePage("BT (hidden)Tj ET", "", {}, "/Filter/LZWDecode"), {undecoded}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lines, PageLines(c.bytes));
    }
}

// The files of the generator that say what the plug-in shows: a TeX-like manual shows its last
// page's text, a content stream past its limit the text before the cut and the next page its
// own, scans none of their images' bytes. The text held is what its bytes take, and within its
// budget.
TEST(DocumentImageTest, FilesBuiltToExhaustTheReaderShowTheirText) {
    for (const hostilepdf::Case& c : hostilepdf::Cases()) {
        if (!c.firstLine && !c.lastLine && c.lastPageLines < 0) continue;
        SCOPED_TRACE(c.name);
        auto pages = browserplugin::PageTexts(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(size_t(c.pages), pages.size());
        if (c.firstLine) {
            const auto first = pages.Lines(0, 1);
            ASSERT_FALSE(first.empty());
            EXPECT_EQ(c.firstLine, first[0]);
        }
        const auto last = pages.Lines(pages.size() - 1);
        if (c.lastLine) {
            ASSERT_FALSE(last.empty());
            EXPECT_EQ(c.lastLine, last.back());
        }
        if (c.lastPageLines >= 0) {
            EXPECT_EQ(size_t(c.lastPageLines), last.size());
        }
        EXPECT_LE(pages.HeldBytes(), c.bytes.size() * 4 + (32u << 20));
    }
}

// The lines of a page are found by their number however far down it they lie, across pages of
// any length, the marks that find them included (one every 1,024 lines over all pages).
TEST(DocumentImageTest, LinesAreFoundFromAnyLineOfAnyPage) {
    browserplugin::DocumentText text;
    const size_t lengths[] = {1500, 0, 3000, 1};
    for (size_t page = 0; page < 4; ++page) {
        text.AddPage();
        for (size_t i = 0; i < lengths[page]; ++i) {
            // Lines of one and of two length bytes.
            std::string line = std::to_string(page) + ":" + std::to_string(i) + std::string(i % 3 == 0 ? 130 : 0, '.');
            ASSERT_TRUE(text.AddLine(line.data(), line.size(), SIZE_MAX));
        }
    }
    auto line = [](size_t page, size_t i) { return std::to_string(page) + ":" + std::to_string(i) + std::string(i % 3 == 0 ? 130 : 0, '.'); };
    struct Case {
        size_t page, first, most, expected;
    } cases[] = {
        {0, 0, 3, 3}, {0, 1023, 2, 2}, {0, 1024, 1, 1}, {0, 1498, 5, 2}, {0, 1500, 1, 0},
        {1, 0, 1, 0},
        {2, 0, 1, 1}, {2, 547, 2, 2}, {2, 548, 1, 1}, {2, 2047, 3, 3}, {2, 2999, 9, 1}, {2, 3000, 1, 0},
        {3, 0, 4, 1}, {4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.first));
        const std::vector<std::string> lines = text.LinesFrom(c.page, c.first, c.most);
        ASSERT_EQ(c.expected, lines.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(line(c.page, c.first + i), lines[i]);
    }
    const size_t counts[] = {1500, 0, 3000, 1, 0};
    for (size_t page = 0; page < 5; ++page) EXPECT_EQ(counts[page], text.LineCount(page)) << page;
    EXPECT_EQ(1500u, text.Lines(0).size());
}

// A host for one instance: serves the document's ranges from memory, latest asked first, and
// records what the plug-in asks of it.
struct TestHost {
    static TestHost* current;
    std::string document;
    NPPluginFuncs plugin{};
    NPP_t instance{};
    NPStream stream{};
    std::vector<std::pair<int32_t, uint32_t>> asked;
    std::vector<std::string> urls, statuses;

    static NPError NP_LOADDS RequestRead(NPStream* s, NPByteRange* list) {
        std::vector<NPByteRange> ranges;
        for (NPByteRange* r = list; r; r = r->next) {
            current->asked.emplace_back(r->offset, r->length);
            ranges.push_back(*r);
        }
        for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) current->serve(s, r->offset, r->length);
        return NPERR_NO_ERROR;
    }
    static NPError NP_LOADDS GetURL(NPP, const char* url, const char*) {
        current->urls.push_back(url);
        return NPERR_NO_ERROR;
    }
    static void NP_LOADDS Status(NPP, const char* text) { current->statuses.push_back(text); }
    static const char* NP_LOADDS UserAgent(NPP) { return "Tessarin test host"; }

    void serve(NPStream* s, int32_t offset, uint32_t length) {
        int32_t ready = plugin.writeready(&instance, s);
        uint32_t n = std::min<uint32_t>({length, uint32_t(ready), uint32_t(document.size() - offset)});
        for (uint32_t done = 0; done < n;) {
            int32_t w = plugin.write(&instance, s, offset + done, n - done, &document[offset + done]);
            if (w <= 0) break;
            done += uint32_t(w);
        }
    }
    NPNetscapeFuncs table() {
        NPNetscapeFuncs t{};
        t.size = sizeof t;
        t.version = 9;
        t.requestread = RequestRead;
        t.geturl = GetURL;
        t.status = Status;
        t.uagent = UserAgent;
        return t;
    }
};
TestHost* TestHost::current;

class PluginLibraryTest : public ::testing::Test {
protected:
    // A numbered line of a page, its number of three digits: no line's picture is a part of
    // another's.
    static std::string lineOf(int page, int line) {
        char text[32];
        snprintf(text, sizeof text, "Page %d line %03d", page, line);
        return text;
    }
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        m_log = std::string(tmp) + "browserplugin-" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(m_log.c_str());
        SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", m_log.c_str());
        m_path = testpdf::BinFolder() + "\\Viewer\\Browser\\PdfView.dll";
    }
    void TearDown() override {
        if (m_lib) FreeLibrary(m_lib);
        SetEnvironmentVariableA("TESS_BROWSERPLUGIN_FAIL", nullptr);
        SetEnvironmentVariableA("TESS_BROWSERPLUGIN_WRITE_LIMIT", nullptr);
        DeleteFileA(m_log.c_str());
    }
    template <typename T> T entry(const char* name) { return reinterpret_cast<T>(GetProcAddress(m_lib, name)); }
    void load() {
        m_lib = LoadLibraryA(m_path.c_str());
        ASSERT_TRUE(m_lib) << m_path;
    }
    // Loads the library, exchanges the function tables with the host and makes a full-page
    // instance.
    void startInstance(TestHost& host) {
        ASSERT_NO_FATAL_FAILURE(load());
        TestHost::current = &host;
        host.plugin.size = sizeof host.plugin;
        ASSERT_EQ(NPERR_NO_ERROR, entry<NP_GetEntryPointsProc>("NP_GetEntryPoints")(&host.plugin));
        NPNetscapeFuncs table = host.table();
        ASSERT_EQ(NPERR_NO_ERROR, entry<NP_InitializeProc>("NP_Initialize")(&table));
        char mime[] = "application/pdf";
        ASSERT_EQ(NPERR_NO_ERROR, host.plugin.newp(mime, &host.instance, NP_FULL, 0, nullptr, nullptr, nullptr));
    }
    std::string m_log, m_path;
    HMODULE m_lib = nullptr;
};

TEST_F(PluginLibraryTest, DeclaresPdfInItsVersionBlockAndChecksTheTables) {
    DWORD handle = 0, size = GetFileVersionInfoSizeA(m_path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(m_path.c_str(), 0, size, block.data()));
    struct { const char* name; const char* value; } strings[] = {
        {"FileExtents", "pdf"}, {"MIMEType", "application/pdf"}};
    for (const auto& s : strings) {
        char* value = nullptr;
        UINT len = 0;
        std::string key = std::string("\\StringFileInfo\\040904e4\\") + s.name;
        ASSERT_TRUE(VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &len)) << s.name;
        EXPECT_STREQ(s.value, value);
    }

    load();
    auto getEntryPoints = entry<NP_GetEntryPointsProc>("NP_GetEntryPoints");
    auto initialize = entry<NP_InitializeProc>("NP_Initialize");
    auto shutdown = entry<NP_ShutdownProc>("NP_Shutdown");
    ASSERT_TRUE(getEntryPoints && initialize && shutdown);
    NPPluginFuncs small{};
    small.size = 20;
    EXPECT_EQ(NPERR_INVALID_FUNCTABLE_ERROR, getEntryPoints(&small));
    TestHost host;
    NPNetscapeFuncs table = host.table();
    table.version = 8;
    EXPECT_EQ(NPERR_INCOMPATIBLE_VERSION_ERROR, initialize(&table));
    table = host.table();
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_FAIL", "shutdown=5");
    NPPluginFuncs funcs{};
    funcs.size = sizeof funcs;
    EXPECT_EQ(NPERR_NO_ERROR, getEntryPoints(&funcs));
    EXPECT_EQ(NPERR_NO_ERROR, initialize(&table));
    EXPECT_EQ(5, shutdown());
}

TEST_F(PluginLibraryTest, ReadsTheDocumentRangeByRangeShowsItAndAsksForTheHighlightFile) {
    std::vector<std::string> pages;
    for (int i = 0; i < 40; ++i) pages.push_back("Page " + std::to_string(i + 1) + "\n" + std::string(3000, 'a' + i % 26));
    TestHost host;
    host.document = PdfWriter::Build(pages, "Long manual", "seed");
    ASSERT_GT(host.document.size(), 100000u);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_WRITE_LIMIT", "30000");   // takes part of each write

    ASSERT_NO_FATAL_FAILURE(startInstance(host));
    char mime[] = "application/pdf";

    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    NPWindow window{parent, 0, 0, 400, 300, {}};
    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.setwindow(&host.instance, &window));
    EXPECT_TRUE(FindWindowExA(parent, nullptr, "TessPdfPluginView", nullptr));

    host.stream.ndata = &host;
    host.stream.url = "C:\\library\\docs\\manual.pdf#xml=file:///c|/tessxml.tmp";
    host.stream.end = uint32_t(host.document.size());
    uint16_t stype = 0;
    ASSERT_EQ(NPERR_NO_ERROR, host.plugin.newstream(&host.instance, mime, &host.stream, 1, &stype));
    EXPECT_EQ(NP_NORMAL, stype);
    host.serve(&host.stream, 0, 4000);   // the first part

    MSG msg;
    for (int i = 0; i < 200 && host.urls.empty(); ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
    std::string log = testfiles::ReadFileBytes(m_log);
    std::string complete = "complete " + std::to_string(host.document.size()) + " " + testfiles::Fnv1aHex(host.document) + " 40\n";
    EXPECT_NE(std::string::npos, log.find(complete)) << log.substr(0, 2000);
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(4000, host.asked.front().first);   // the first gap follows the first part
    for (const auto& r : host.asked) {
        EXPECT_LE(r.second, 65536u);
        EXPECT_NE(std::string::npos, log.find("request " + std::to_string(r.first) + " " + std::to_string(r.second) + "\n"));
    }
    ASSERT_EQ(1u, host.urls.size());
    EXPECT_EQ("file:///c|/tessxml.tmp", host.urls[0]);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ("Page 1 of 40", host.statuses.back());

    // The host delivers the highlight file as a file stream.
    std::string highlight = m_log + ".xml";
    FILE* f = fopen(highlight.c_str(), "wb");
    fputs("<XML><Hits></Hits></XML>", f);
    fclose(f);
    NPStream hits{};
    hits.url = "file:///c|/tessxml.tmp";
    char text[] = "text/plain";
    ASSERT_EQ(NPERR_NO_ERROR, host.plugin.newstream(&host.instance, text, &hits, 1, &stype));
    host.plugin.asfile(&host.instance, &hits, highlight.c_str());
    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroystream(&host.instance, &hits, NPRES_DONE));
    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroystream(&host.instance, &host.stream, NPRES_DONE));
    NPSavedData* saved = reinterpret_cast<NPSavedData*>(1);
    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroy(&host.instance, &saved));
    EXPECT_EQ(nullptr, saved);
    EXPECT_EQ(NPERR_NO_ERROR, entry<NP_ShutdownProc>("NP_Shutdown")());
    DestroyWindow(parent);
    DeleteFileA(highlight.c_str());

    log = testfiles::ReadFileBytes(m_log);
    EXPECT_NE(std::string::npos, log.find("asfile file:///c|/tessxml.tmp " + highlight + " 24\n")) << log;
    EXPECT_NE(std::string::npos, log.find("destroy\nshutdown\n"));
}

// A page longer than the window scrolls within it: the scroll bar spans the page's lines and its
// thumb the lines that show whole; the arrow keys, the wheel and the bar move through them until
// the last line shows at the window's foot. Page Down and Page Up turn pages, each shown from its
// top. A window made taller shows more of the page and no space below its last line.
TEST_F(PluginLibraryTest, TheWindowScrollsWithinALongPageAndTurnsPagesToTheirTop) {
    auto numbered = [](int page, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) text += lineOf(page, i) + "\n";
        return text;
    };
    TestHost host;
    host.document = PdfWriter::Build({numbered(1, 150), numbered(2, 3), numbered(3, 60)}, "Long pages", "scroll");
    ASSERT_NO_FATAL_FAILURE(startInstance(host));
    char mime[] = "application/pdf";
    // The host gives the size of its whole window, border included, as Tessarin does.
    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(parent);
    NPWindow window{parent, 0, 0, 400, 300, {}};
    ASSERT_EQ(NPERR_NO_ERROR, host.plugin.setwindow(&host.instance, &window));
    HWND view = FindWindowExA(parent, nullptr, "TessPdfPluginView", nullptr);
    ASSERT_TRUE(view);
    // The plug-in's window fills the host's client area and goes no further.
    auto fitsHost = [&] {
        RECT room{}, own{};
        GetClientRect(parent, &room);
        GetWindowRect(view, &own);
        EXPECT_LT(room.bottom, LONG(window.height));
        EXPECT_EQ(room.right, own.right - own.left);
        EXPECT_EQ(room.bottom, own.bottom - own.top);
    };
    fitsHost();
    host.stream.ndata = &host;
    host.stream.url = "C:\\library\\docs\\long.pdf";
    host.stream.end = uint32_t(host.document.size());
    uint16_t stype = 0;
    ASSERT_EQ(NPERR_NO_ERROR, host.plugin.newstream(&host.instance, mime, &host.stream, 1, &stype));
    host.serve(&host.stream, 0, uint32_t(host.document.size()));
    MSG msg;
    for (int i = 0; i < 500 && host.statuses.empty(); ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
    ASSERT_EQ((std::vector<std::string>{"Page 1 of 3"}), host.statuses);

    auto bar = [&] {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        EXPECT_TRUE(GetScrollInfo(view, SB_VERT, &si));
        return si;
    };
    auto send = [&](UINT message, int value) { SendMessageA(view, message, WPARAM(value), 0); };
    auto wheel = [&](int delta) { send(WM_MOUSEWHEEL, MAKEWPARAM(0, delta)); };
    auto rowOf = [&](const std::string& text) {
        UpdateWindow(view);
        return drawntext::RowOf(drawntext::OfWindow(view), text);
    };
    SCROLLINFO si = bar();
    EXPECT_EQ(0, si.nMin);
    EXPECT_EQ(149, si.nMax);
    EXPECT_EQ(0, si.nPos);
    const int rows = int(si.nPage);
    ASSERT_GE(rows, 5);
    ASSERT_LT(rows, 150);
    // The page's number above its first line; the lines that fit whole below it.
    const int top = rowOf(lineOf(1, 1)), step = rowOf(lineOf(1, 2)) - top;
    ASSERT_GT(top, 0);
    ASSERT_GT(step, 0);
    EXPECT_GE(rowOf("Page 1 of 3"), 0);
    EXPECT_LT(rowOf("Page 1 of 3"), top);
    EXPECT_EQ(top + (rows - 1) * step, rowOf(lineOf(1, rows)));
    EXPECT_EQ(-1, rowOf(lineOf(1, rows + 2)));

    // Arrow keys: a line a press, not past the top.
    send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(0, bar().nPos);
    send(WM_KEYDOWN, VK_DOWN);
    send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(2, bar().nPos);
    EXPECT_EQ(top, rowOf(lineOf(1, 3)));
    EXPECT_EQ(-1, rowOf(lineOf(1, 2)));
    send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(1, bar().nPos);

    // The wheel: the lines the system gives a notch, two half notches as one.
    UINT perNotch = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
    const int notch = std::min(int(perNotch), rows);
    wheel(-WHEEL_DELTA);
    EXPECT_EQ(1 + notch, bar().nPos);
    wheel(-WHEEL_DELTA / 2);
    wheel(-WHEEL_DELTA / 2);
    EXPECT_EQ(1 + 2 * notch, bar().nPos);
    wheel(WHEEL_DELTA);
    EXPECT_EQ(1 + notch, bar().nPos);
    EXPECT_EQ(top, rowOf(lineOf(1, 2 + notch)));

    // The bar: its end shows the last line whole at the foot; neither a key nor the wheel goes on.
    send(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(150 - rows, bar().nPos);
    EXPECT_EQ(top + (rows - 1) * step, rowOf(lineOf(1, 150)));
    send(WM_KEYDOWN, VK_DOWN);
    wheel(-WHEEL_DELTA);
    EXPECT_EQ(150 - rows, bar().nPos);
    send(WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(150 - 2 * rows, bar().nPos);
    send(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(0, bar().nPos);
    send(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(1, bar().nPos);

    // A taller window at the page's end shows more lines above the last one; the range stays.
    send(WM_VSCROLL, SB_BOTTOM);
    SetWindowPos(parent, nullptr, 0, 0, 400, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    window.height = 500;
    ASSERT_EQ(NPERR_NO_ERROR, host.plugin.setwindow(&host.instance, &window));
    fitsHost();
    si = bar();
    EXPECT_EQ(149, si.nMax);
    EXPECT_GT(int(si.nPage), rows);
    EXPECT_EQ(150 - int(si.nPage), si.nPos);
    EXPECT_EQ(top + (int(si.nPage) - 1) * step, rowOf(lineOf(1, 150)));
    SetWindowPos(parent, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    window.height = 300;
    ASSERT_EQ(NPERR_NO_ERROR, host.plugin.setwindow(&host.instance, &window));
    EXPECT_EQ(rows, int(bar().nPage));

    // Page Down and Page Up turn pages, each from its top, and the host's status line follows;
    // a page that fits has no bar to move.
    send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ("Page 2 of 3", host.statuses.back());
    si = bar();
    EXPECT_EQ(2, si.nMax);
    EXPECT_EQ(0, si.nPos);
    EXPECT_FALSE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL);
    EXPECT_GE(rowOf("Page 2 of 3"), 0);
    EXPECT_EQ(top, rowOf(lineOf(2, 1)));
    send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(0, bar().nPos);
    send(WM_KEYDOWN, VK_NEXT);
    send(WM_KEYDOWN, VK_DOWN);
    si = bar();
    EXPECT_EQ(59, si.nMax);
    EXPECT_EQ(1, si.nPos);
    EXPECT_TRUE(GetWindowLongA(view, GWL_STYLE) & WS_VSCROLL);
    send(WM_KEYDOWN, VK_NEXT);   // the last page stays as it is
    EXPECT_EQ(1, bar().nPos);
    EXPECT_EQ(3u, host.statuses.size());
    send(WM_KEYDOWN, VK_PRIOR);
    send(WM_KEYDOWN, VK_PRIOR);
    EXPECT_EQ((std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3", "Page 2 of 3", "Page 1 of 3"}),
              host.statuses);
    si = bar();
    EXPECT_EQ(149, si.nMax);
    EXPECT_EQ(0, si.nPos);
    EXPECT_EQ(top, rowOf(lineOf(1, 1)));
    send(WM_KEYDOWN, VK_NEXT);
    send(WM_KEYDOWN, VK_NEXT);
    EXPECT_EQ(0, bar().nPos);

    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroystream(&host.instance, &host.stream, NPRES_DONE));
    NPSavedData* saved = nullptr;
    EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroy(&host.instance, &saved));
    EXPECT_EQ(NPERR_NO_ERROR, entry<NP_ShutdownProc>("NP_Shutdown")());
    DestroyWindow(parent);
}

// Files built to make the reader crash, hang or take memory out of all proportion, each fed to
// an instance of its own: the plug-in tells its page count (none for a file it cannot read)
// within seconds of processor time, in memory of at most 16 times the file and 128 MB more
// than the process held before.
TEST_F(PluginLibraryTest, FilesBuiltToExhaustTheReaderAreReadAtOnceInBoundedMemory) {
    const std::vector<hostilepdf::Case> cases = hostilepdf::Cases();
    load();
    TestHost host;
    TestHost::current = &host;
    host.plugin.size = sizeof host.plugin;
    ASSERT_EQ(NPERR_NO_ERROR, entry<NP_GetEntryPointsProc>("NP_GetEntryPoints")(&host.plugin));
    NPNetscapeFuncs table = host.table();
    ASSERT_EQ(NPERR_NO_ERROR, entry<NP_InitializeProc>("NP_Initialize")(&table));
    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    for (const hostilepdf::Case& c : cases) {
        SCOPED_TRACE(c.name);
        PROCESS_MEMORY_COUNTERS before = {sizeof(before)};
        GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
        const ULONGLONG cpu = testtime::ProcessorMilliseconds();
        host.document = c.bytes;
        host.statuses.clear();
        host.instance = NPP_t{};
        char mime[] = "application/pdf";
        ASSERT_EQ(NPERR_NO_ERROR, host.plugin.newp(mime, &host.instance, NP_FULL, 0, nullptr, nullptr, nullptr));
        NPWindow window{parent, 0, 0, 400, 300, {}};
        EXPECT_EQ(NPERR_NO_ERROR, host.plugin.setwindow(&host.instance, &window));
        host.stream = NPStream{};
        host.stream.ndata = &host;
        host.stream.url = "C:\\library\\docs\\exhausting.pdf";
        host.stream.end = uint32_t(host.document.size());
        uint16_t stype = 0;
        ASSERT_EQ(NPERR_NO_ERROR, host.plugin.newstream(&host.instance, mime, &host.stream, 1, &stype));
        host.serve(&host.stream, 0, 65536);
        const std::string told = "Page 1 of " + std::to_string(c.pages < 0 ? 0 : c.pages);
        MSG msg;
        for (int i = 0; i < 2000 && host.statuses.empty(); ++i) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            Sleep(5);
        }
        const ULONGLONG spent = testtime::ProcessorMilliseconds() - cpu;
        PROCESS_MEMORY_COUNTERS after = {sizeof(after)};
        GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
        ASSERT_FALSE(host.statuses.empty());
        EXPECT_EQ(told, host.statuses.back());
        EXPECT_LT(spent, 5000u);
        // The peak working set is the process's since its start (under Wine the one true peak
        // figure): the case's own peak is at most that, over what the process held before it.
        const size_t grown = after.PeakWorkingSetSize - before.WorkingSetSize;
        EXPECT_LE(grown, c.bytes.size() * 16 + (128u << 20));
        std::printf("%-62s %8zu bytes %6llu ms, process peak %zu MB above its use at the case's start\n", c.name,
                    c.bytes.size(), spent, grown >> 20);
        EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroystream(&host.instance, &host.stream, NPRES_DONE));
        NPSavedData* saved = nullptr;
        EXPECT_EQ(NPERR_NO_ERROR, host.plugin.destroy(&host.instance, &saved));
    }
    EXPECT_EQ(NPERR_NO_ERROR, entry<NP_ShutdownProc>("NP_Shutdown")());
    DestroyWindow(parent);
}

} // namespace
