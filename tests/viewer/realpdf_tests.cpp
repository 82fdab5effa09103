// The viewer's reader on files written by real producers at test time (tests/viewer/realpdf/
// make_fixtures.py: reportlab, cairo, Ghostscript and qpdf's rewrites), each compared with what
// an independent reader (qpdf) reads in it: the page count and the outline titles, exactly.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentImage.h"
#include "documentwindow.h"
#include "opendocument.h"
#include "pdfinfo.h"
#include "pdfstructure.h"
#include "ProcessorTime.h"

namespace {

struct Truth {
    std::string expect;   // open, password, damaged
    int pages = -1;
    std::vector<std::pair<int, std::wstring>> titles;   // level, title
    std::vector<std::pair<int, std::string>> words;     // page from 1, its words (space-separated)
    std::map<int, std::string> text;                    // page from 1, every word pdftotext reads
};

std::wstring FromUtf8(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w(n > 0 ? (size_t)n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), &w[0], n);
    return w;
}

std::string ToUtf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), &s[0], n, nullptr, nullptr);
    return s;
}

std::string Folder() {
    char path[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("TESS_REAL_PDFS", path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path) : std::string();
}

bool ReadBytes(const std::string& path, std::string& bytes) {
    return viewer::ReadFileBytes(path, bytes);
}

// truth.tsv: FILE \t expect|pages|title|words \t ...
std::map<std::string, Truth> ReadTruth(const std::string& folder) {
    std::map<std::string, Truth> truth;
    std::string text;
    if (!ReadBytes(folder + "\\truth.tsv", text)) return truth;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        for (int k = 0; k < 3; ++k) {
            size_t tab = line.find('\t', at);
            if (tab == std::string::npos) break;
            f.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        f.push_back(line.substr(at));
        if (f.size() < 3) continue;
        Truth& t = truth[f[0]];
        if (f[1] == "expect") t.expect = f[2];
        else if (f[1] == "pages") t.pages = std::atoi(f[2].c_str());
        else if (f[1] == "title" && f.size() == 4) t.titles.emplace_back(std::atoi(f[2].c_str()), FromUtf8(f[3]));
        else if (f[1] == "words" && f.size() == 4) t.words.emplace_back(std::atoi(f[2].c_str()), f[3]);
        else if (f[1] == "text" && f.size() == 4) t.text[std::atoi(f[2].c_str())] = f[3];
    }
    return truth;
}

void Flatten(const std::vector<viewer::PdfOutlineItem>& items, int level, std::vector<std::pair<int, std::wstring>>& out) {
    for (const auto& item : items) {
        out.emplace_back(level, viewer::DecodePdfText(item.title));
        Flatten(item.children, level + 1, out);
    }
}

// The peak working set: under Wine the page-file figure is the current use, never a peak.
size_t PeakMemory() {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PeakWorkingSetSize;
}

} // namespace

// First, while the process's peak memory is still its own: a 2,415-page manual with 1,426
// outline entries in object streams opens (its bytes read, its pages and outline) within a
// second of processor time, in memory within twice its size and a fixed amount.
TEST(RealPdf, ALargeManualOpensWithinASecond) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty()) << "TESS_REAL_PDFS names the fixtures' folder";
    std::map<std::string, Truth> truth = ReadTruth(folder);
    const Truth& t = truth["large-manual.pdf"];
    ASSERT_EQ(2415, t.pages);
    ASSERT_EQ(1426u, t.titles.size());
    const size_t before = PeakMemory();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const ULONGLONG processorBefore = testtime::ProcessorMilliseconds();
    std::string bytes;
    ASSERT_TRUE(ReadBytes(folder + "\\large-manual.pdf", bytes));
    const size_t fileSize = bytes.size();
    viewer::PdfInfo info = viewer::InspectPdf(bytes.data(), bytes.size());
    viewer::PdfStructure s = viewer::ReadPdfStructure(bytes.data(), bytes.size());
    std::string().swap(bytes);
    const ULONGLONG processor = testtime::ProcessorMilliseconds() - processorBefore;
    QueryPerformanceCounter(&end);
    const double ms = 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    const size_t grown = PeakMemory() - before;
    std::vector<std::pair<int, std::wstring>> titles;
    Flatten(s.outline, 1, titles);
    std::printf("large manual: %zu bytes, %d pages, %zu outline entries, opened in %.1f ms (%llu ms of processor time), peak memory grew %zu bytes (%.2f x the file)\n",
                fileSize, s.pageCount, titles.size(), ms, processor, grown, double(grown) / double(fileSize));
    EXPECT_TRUE(info.isPdf);
    EXPECT_EQ(t.pages, s.pageCount);
    EXPECT_EQ(t.titles, titles);
    // Processor time: the wall clock of a busy machine counts the other jobs' turns too.
    EXPECT_LT(processor, 1000u) << "ms of processor time";
    EXPECT_LE(grown, 2 * fileSize + (16u << 20));
}

TEST(RealPdf, EveryFileOpensWithTheIndependentReadersPagesAndTitles) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty()) << "TESS_REAL_PDFS names the fixtures' folder";
    std::map<std::string, Truth> truth = ReadTruth(folder);
    ASSERT_GE(truth.size(), 20u);
    for (const auto& kv : truth) {
        const std::string& name = kv.first;
        const Truth& t = kv.second;
        SCOPED_TRACE(name);
        std::string bytes;
        ASSERT_TRUE(ReadBytes(folder + "\\" + name, bytes));
        viewer::PdfStructure s = viewer::ReadPdfStructure(bytes.data(), bytes.size());
        EXPECT_FALSE(s.tooDeep);
        EXPECT_FALSE(s.unsupportedEncryption);
        std::vector<std::pair<int, std::wstring>> titles;
        Flatten(s.outline, 1, titles);
        const size_t pluginPages = browserplugin::PageTexts(bytes.data(), bytes.size()).size();
        if (t.expect == "password") {
            // Said, and nothing shown with garbage.
            EXPECT_TRUE(s.needsPassword);
            EXPECT_EQ(0, s.pageCount);
            EXPECT_TRUE(titles.empty());
            EXPECT_EQ(0u, pluginPages);
        } else if (t.expect == "damaged") {
            EXPECT_TRUE(s.damaged);
            EXPECT_FALSE(s.needsPassword);
        } else {
            EXPECT_FALSE(s.damaged);
            EXPECT_FALSE(s.needsPassword);
            EXPECT_EQ(t.pages, s.pageCount);
            EXPECT_EQ((size_t)t.pages, pluginPages);
            ASSERT_EQ(t.titles.size(), titles.size());
            for (size_t k = 0; k < titles.size(); ++k) {
                EXPECT_EQ(t.titles[k].first, titles[k].first) << k;
                EXPECT_EQ(ToUtf8(t.titles[k].second), ToUtf8(titles[k].second)) << k;
            }
        }
    }
}

// The browser plug-in reads the page text of the same files through the same reader: the text
// of compressed content streams.
TEST(RealPdf, ThePluginReadsTheTextOfCompressedPages) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    for (const char* name : {"ghostscript-objstm.pdf", "ghostscript-aes-256-linearized-objstm.pdf", "ghostscript-rc4-40.pdf"}) {
        SCOPED_TRACE(name);
        std::string bytes;
        ASSERT_TRUE(ReadBytes(folder + "\\" + name, bytes));
        auto pages = browserplugin::PageTexts(bytes.data(), bytes.size());
        ASSERT_EQ(40u, pages.size());
        std::string all;
        for (const auto& line : pages.Lines(6)) all += line;
        EXPECT_NE(std::string::npos, all.find("Page")) << all;
        EXPECT_NE(std::string::npos, all.find("7")) << all;
    }
}

// Debian's documentation joined into a manual of several MB: its later pages show the text the
// independent reader finds there. The words are compared with the page's text without its
// spaces, since that reader's text output runs some words together.
TEST(RealPdf, ThePluginShowsTheTextOfAJoinedManualsLaterPages) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    const Truth t = ReadTruth(folder)["debian-joined-manual.pdf"];
    if (t.words.empty()) GTEST_SKIP() << "no documentation of Debian's to join";
    std::string bytes;
    ASSERT_TRUE(ReadBytes(folder + "\\debian-joined-manual.pdf", bytes));
    EXPECT_GE(bytes.size(), 4u << 20);
    auto pages = browserplugin::PageTexts(bytes.data(), bytes.size());
    ASSERT_EQ(size_t(t.pages), pages.size());
    for (const auto& page : t.words) {
        SCOPED_TRACE(page.first);
        std::string all;
        for (const std::string& line : pages.Lines(size_t(page.first - 1)))
            for (char c : line)
                if (c != ' ') all += c;
        std::istringstream words(page.second);
        std::string word, missing;
        size_t count = 0, found = 0;
        while (words >> word) {
            ++count;
            if (all.find(word) != std::string::npos) ++found;
            else missing += " " + word;
        }
        ASSERT_GE(count, 10u);
        EXPECT_GE(found * 10, count * 9) << "not shown:" << missing;
    }
}

// Text in Unicode's compatibility form, as the words of the independent extractor are given.
std::string Compatible(const std::string& utf8) {
    const std::wstring wide = FromUtf8(utf8);
    if (wide.empty()) return utf8;
    int n = NormalizeString(NormalizationKC, wide.data(), int(wide.size()), nullptr, 0);
    for (int tries = 0; n > 0 && tries < 4; ++tries) {
        std::wstring out(size_t(n), L'\0');
        const int got = NormalizeString(NormalizationKC, wide.data(), int(wide.size()), &out[0], n);
        if (got > 0) {
            out.resize(size_t(got));
            return ToUtf8(out);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        n = -got;
    }
    return utf8;
}

// Manuals of Debian's TeX Live documentation written by pdfTeX, LuaTeX and XeTeX: the plug-in
// shows at least 97 % of the words an independent extractor (pdftotext) finds on their pages,
// and 90 % of each manual's; no page where the extractor finds words shows nothing without
// saying why.
TEST(RealPdf, ThePluginShowsTheWordsAnIndependentExtractorFindsInTeXManuals) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    size_t total = 0, shown = 0, manuals = 0;
    for (const auto& kv : ReadTruth(folder)) {
        const Truth& t = kv.second;
        if (t.text.empty()) continue;
        SCOPED_TRACE(kv.first);
        ++manuals;
        std::string bytes;
        ASSERT_TRUE(ReadBytes(folder + "\\" + kv.first, bytes));
        const browserplugin::DocumentText pages = browserplugin::PageTexts(bytes.data(), bytes.size());
        ASSERT_EQ(size_t(t.pages), pages.size());
        size_t fileTotal = 0, fileShown = 0;
        for (const auto& page : t.text) {
            std::map<std::string, int> want;
            std::istringstream theirs(page.second);
            std::string word;
            size_t count = 0;
            while (theirs >> word) ++want[word], ++count;
            // The page's own lines: its notes, which say why text is missing, are not its text.
            const std::vector<std::string> lines = pages.Lines(size_t(page.first - 1));
            std::string all;
            for (size_t k = 0; k < lines.size(); ++k) {
                bool note = false;
                for (auto n : {browserplugin::DocumentText::kUnknownCharacters, browserplugin::DocumentText::kUndecodedContent,
                               browserplugin::DocumentText::kTextNotKept})
                    note = note || ((pages.Notes(size_t(page.first - 1)) & n) && lines[k] == browserplugin::DocumentText::NoteText(n));
                if (!note) all += lines[k] + "\n";
            }
            std::istringstream ours(Compatible(all));
            size_t found = 0;
            while (ours >> word) {
                auto it = want.find(word);
                if (it != want.end() && it->second > 0) --it->second, ++found;
            }
            if (count >= 20 && found == 0) {
                EXPECT_NE(0, pages.Notes(size_t(page.first - 1))) << "page " << page.first << " shows nothing and says not why";
            }
            fileTotal += count;
            fileShown += found;
        }
        std::printf("%s: %zu of pdftotext's %zu words shown (%.1f %%)\n", kv.first.c_str(), fileShown, fileTotal,
                    100.0 * double(fileShown) / double(fileTotal));
        EXPECT_GE(fileShown * 10, fileTotal * 9);
        total += fileTotal;
        shown += fileShown;
    }
    ASSERT_GE(manuals, 5u) << "the set-up unpacks TeX Live's manuals (tools/install-deps.sh)";
    EXPECT_GE(shown * 100, total * 97) << shown << " of " << total;
}

// In the viewer: a file that needs a password is refused with a message saying so; a file cut
// at 70 % opens with what it holds, and the viewer's log names it damaged.
TEST(RealPdf, TheViewerRefusesAPasswordFileAndSaysWhichFileIsDamaged) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(viewer::DocumentWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
    viewer::ViewerSession session;
    std::string why;
    EXPECT_FALSE(viewer::OpenPdfDocument(session, folder + "\\password.pdf", SW_HIDE, why));
    EXPECT_EQ("it is protected by a password", why);
    for (const char* name : {"reportlab-objstm-cut70.pdf", "ghostscript-linearized-cut70.pdf"}) {
        SCOPED_TRACE(name);
        session.messages.clear();
        why.clear();
        viewer::DocumentPtr doc = viewer::OpenPdfDocument(session, folder + "\\" + name, SW_HIDE, why);
        ASSERT_TRUE(doc) << why;
        ASSERT_EQ(1u, session.messages.size());
        EXPECT_NE(std::string::npos, session.messages[0].find(std::string(name) + "\" is damaged")) << session.messages[0];
        EXPECT_TRUE(doc->model()->damaged);
        DestroyWindow(doc->window());
    }
    session.messages.clear();
    viewer::DocumentPtr whole = viewer::OpenPdfDocument(session, folder + "\\reportlab-objstm.pdf", SW_HIDE, why);
    ASSERT_TRUE(whole) << why;
    EXPECT_TRUE(session.messages.empty());
    EXPECT_EQ(5, whole->pageCount());
    DestroyWindow(whole->window());
}
