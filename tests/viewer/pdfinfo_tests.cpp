/*
 * Tests the byte-level PDF inspector and the command-line parser. InspectPdf is fed hand-built or
 * fixture bytes, and each test checks one aspect of the PdfInfo it returns. ReadsThePageCount
 * checks the count and the isPdf flag. ReadsTheHintsOfTheFirstKilobyte checks the linearisation
 * hints. TellsWhatIsNoPdf checks header detection. SurvivesTruncatedAndRandomBytes checks
 * robustness on truncated and random input. InspectPdfFile goes through a temporary file, and
 * ParseCommandLine splits switches from file arguments.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "commandline.h"
#include "pdffixture.h"
#include "pdfinfo.h"

using viewer::InspectPdf;
using viewer::PdfInfo;

namespace {

// Wraps InspectPdf with the string's data pointer and size, so literals with spaces or newlines
// pass through unchanged.
PdfInfo Inspect(const std::string& s) { return InspectPdf(s.data(), s.size()); }

// Prefixed to every hand-written body so that each case is recognised as a PDF and only its page
// count differs.
const std::string kHead = "%PDF-1.4\n";

struct CountCase {
    const char* name;
    std::string bytes;
    int pages;
};

} // namespace

// The expectations fix the rules. An object holding /Pages without /Parent gives the count (12,
// not 5 or 7). A later object with the same number wins (4 over 9). A nested dictionary's /Count
// is ignored. Three /Type /Page dictionaries count as 3 when there is no tree. An overflowing or
// negative count is rejected. Linearisation /N (7) is used when the tree cannot be read.
TEST(PdfInfo, ReadsThePageCount) {
    const CountCase cases[] = {
        {"fixture of one page", testpdf::MakePdf(1), 1},
        {"fixture of twelve pages", testpdf::MakePdf(12), 12},
        {"nested tree: the root counts, not its kids",
         kHead + "5 0 obj << /Type /Pages /Parent 3 0 R /Kids [6 0 R] /Count 5 >> endobj\n"
                 "7 0 obj << /Type/Pages /Parent 3 0 R /Count 7 >> endobj\n"
                 "3 0 obj << /Type /Pages /Kids [5 0 R 7 0 R] /Count 12 >> endobj\n",
         12},
        {"incremental update: the later root wins",
         kHead + "3 0 obj << /Type /Pages /Count 9 >> endobj\n"
                 "3 0 obj << /Type /Pages /Count 4 >> endobj\n",
         4},
        {"names in an array before /Count",
         kHead + "3 0 obj << /Type /Pages /Kids [ /A /B ] /Count 2 >> endobj\n", 2},
        {"nested dictionary value before /Count",
         kHead + "3 0 obj << /Type /Pages /Resources << /Count 50 >> /Count 6 >> endobj\n", 6},
        {"no page tree: counts /Type /Page dictionaries",
         kHead + "<< /Type /Page >> << /Type /Page /Parent 1 0 R >> << /Type /Page >>\n", 3},
        {"decoys in a string, a comment and a stream are skipped",
         kHead + "(<< /Type /Pages /Count 99 >> \\) <<) % << /Type /Pages /Count 98 >>\n"
                 "<< /Length 30 >> stream\n<< /Type /Pages /Count 97 >>\nendstream\n"
                 "<< /Type /Pages /Count 3 >>\n",
         3},
        {"a count too large to be true is not taken",
         kHead + "<< /Type /Pages /Count 99999999999999999999 >> << /Type /Page >>\n", 1},
        {"a negative count is not taken", kHead + "<< /Type /Pages /Count -4 >>\n", 0},
        {"linearisation /N when the tree cannot be read",
         kHead + "<< /Linearized 1 /L 400 /E 200 /N 7 /T 0 >>\n1 0 obj << /Type /ObjStm >> stream\nxx",
         7},
        {"/Type /Pagesx is neither kind", kHead + "<< /Type /Pagesx /Count 4 >> << /Type /Pagex >>", 0},
    };
    for (const auto& c : cases) {
        PdfInfo info = Inspect(c.bytes);
        EXPECT_TRUE(info.isPdf) << c.name;
        EXPECT_EQ(c.pages, info.pageCount) << c.name;
    }
}

// MakePdf's fixture gives a hint length equal to the file size, with the first-page end inside it.
// A linearisation dictionary beginning after 9 + 1100 bytes lies past the first kilobyte, so both
// hints stay -1.
TEST(PdfInfo, ReadsTheHintsOfTheFirstKilobyte) {
    std::string pdf = testpdf::MakePdf(3);
    PdfInfo info = Inspect(pdf);
    EXPECT_EQ((long long)pdf.size(), info.hintLength);
    EXPECT_GT(info.hintFirstEnd, 0);
    EXPECT_LT(info.hintFirstEnd, info.hintLength);

    std::string late = kHead + std::string(1100, ' ') + "<< /Linearized 1 /L 5 /E 4 /N 1 >>";
    info = Inspect(late);
    EXPECT_EQ(-1, info.hintLength);
    EXPECT_EQ(-1, info.hintFirstEnd);
}

TEST(PdfInfo, TellsWhatIsNoPdf) {
    EXPECT_FALSE(Inspect("").isPdf);
    // A null buffer with a nonzero size is reported as not a PDF rather than being read.
    EXPECT_FALSE(InspectPdf(nullptr, 100).isPdf);
    EXPECT_FALSE(Inspect("<html><body>not found</body></html>").isPdf);
    EXPECT_FALSE(Inspect(std::string(1024, 'x') + "%PDF-1.4").isPdf);
    // The header is found when it starts at offset 1019 but not at 1024, even though the accepted
    // header ends past byte 1024.
    EXPECT_TRUE(Inspect(std::string(1019, 'x') + "%PDF-1.4").isPdf);
}

TEST(PdfInfo, SurvivesTruncatedAndRandomBytes) {
    std::string pdf = testpdf::MakePdf(5);
    // Only checks that inspection returns on every prefix, taken in steps of 7 bytes, and on the
    // unbalanced inputs below.
    for (size_t n = 0; n <= pdf.size(); n += 7) Inspect(pdf.substr(0, n));
    const std::string nasty[] = {
        kHead + std::string(5000, '<'), kHead + std::string(5000, '('), kHead + std::string(5000, '['),
        kHead + std::string(5000, '>'), kHead + "<< /Type", kHead + "stream", kHead + "(\\",
        kHead + "<< /Count", kHead + std::string(100, '/'),
    };
    for (const auto& s : nasty) Inspect(s);
    // The fixed seed makes any failing input reproducible.
    std::mt19937 rng(1234);
    const char alphabet[] = "<>()[]/%\\ \n0123456789TypePagesCountstreamendstream";
    for (int round = 0; round < 300; ++round) {
        std::string s = kHead;
        size_t len = rng() % 2000;
        for (size_t i = 0; i < len; ++i)
            s += (round % 2) ? (char)(rng() & 0xff) : alphabet[rng() % (sizeof(alphabet) - 1)];
        PdfInfo info = Inspect(s);
        // On random input only a non-negative page count is required.
        EXPECT_GE(info.pageCount, 0);
    }
}

TEST(PdfInfo, ReadsAFile) {
    std::string dir = testpdf::MakeTempFolder("tess-pdfinfo");
    std::string path = dir + "\\four.pdf";
    ASSERT_TRUE(testpdf::WriteFileBytes(path, testpdf::MakePdf(4)));
    PdfInfo info;
    EXPECT_TRUE(viewer::InspectPdfFile(path, info));
    EXPECT_EQ(4, info.pageCount);
    // A missing file makes InspectPdfFile return false.
    EXPECT_FALSE(viewer::InspectPdfFile(dir + "\\missing.pdf", info));
    testpdf::RemoveFolder(dir);
}

// Switches are given with either "/" or "-" and in mixed case. "-Embedding" and "/n" are consumed
// without being counted as files. The empty argument is dropped, and a path containing a space
// stays a single file.
TEST(CommandLine, SeparatesSwitchesFromFiles) {
    const char* argv[] = {"Acrobat.exe", "/AUTOMATION", "C:\\docs\\a b.pdf", "-Embedding", "/n",
                          "d.pdf", "/Register", "-unregister", ""};
    viewer::CommandLine cl = viewer::ParseCommandLine(9, argv);
    EXPECT_TRUE(cl.automation);
    EXPECT_TRUE(cl.registerServer);
    EXPECT_TRUE(cl.unregisterServer);
    ASSERT_EQ(2u, cl.files.size());
    EXPECT_EQ("C:\\docs\\a b.pdf", cl.files[0]);
    EXPECT_EQ("d.pdf", cl.files[1]);

    const char* plain[] = {"Acrobat.exe"};
    cl = viewer::ParseCommandLine(1, plain);
    EXPECT_FALSE(cl.automation || cl.registerServer || cl.unregisterServer);
    EXPECT_TRUE(cl.files.empty());
}
