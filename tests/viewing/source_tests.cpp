// The byte source (linearisation hints, byte ranges) and the highlight file.
#include "DocumentSource.h"
#include "ViewingSupport.h"
#include "resource.h"
#include <thread>

namespace {

TEST(LinearHints, TheFirstOccurrenceIsReadAsADecimalNumberWithinItsWindow) {
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
        long long value;
    };
    const Case cases[] = {
        {"plain", "<< /L 12345 /E 99 >>", true, 12345},
        {"first occurrence counts", "<< /Type /L 7 >> << /L 12345 >>", true, 7},
        {"leading blanks and sign", "/L    -42 ", true, -42},
        {"plus sign", "/L +42", true, 42},
        {"no digits", "/L /E 5", true, 0},
        {"cut at the line feed", "/L \n12345", true, 0},
        {"digits up to the first other character", "/L 12x45", true, 12},
        {"window of 29 characters", "/L " + std::string(26, ' ') + "9", true, 0},
        {"last digit inside the window", "/L " + std::string(25, ' ') + "9", true, 9},
        {"number cut by the window", "/L 12345678901234567890123456789", true, 0},
        {"key needs its blank", "/Length 5 /L\n5", false, 0},
        {"missing", "<< /Linearized 1 >>", false, 0},
        {"after a zero byte", std::string("\0\0/L 77", 7), true, 77},
    };
    for (const Case& c : cases) {
        long long value = -1;
        bool found = FindLinearHint(c.bytes.data(), int(c.bytes.size()), "/L ", value);
        EXPECT_EQ(c.found, found) << c.name;
        if (std::string(c.name) == "number cut by the window") {
            EXPECT_GT(value, 0) << c.name;   // 26 digits saturate rather than wrap
            continue;
        }
        if (c.found) EXPECT_EQ(c.value, value) << c.name;
    }
}

class SourceTest : public ViewingTest {};

TEST_F(SourceTest, OpenTakesTheHintsOnlyAsPositiveNumbers) {
    struct Case {
        const char* name;
        std::string pdf;
        int result;
        int32_t length;
        int32_t doubledEnd;
        const char* wrongHint;   // the hint a message names, when the hints are there but wrong
    };
    const Case cases[] = {
        {"linearised", MakeLinearisedPdf(5000), 1, 5000, 800, nullptr},
        {"no /E", "%PDF-1.4\n<< /Linearized 1 /L 5000 >>\n", 0, 0, 0, nullptr},
        {"no /L", "%PDF-1.4\n<< /Linearized 1 /E 5000 >>\n", 0, 0, 0, nullptr},
        {"zero length", MakePdfWithHints("0", "300"), 0, 0, 0, "/L"},
        {"negative length", MakePdfWithHints("-2000", "300"), 0, 0, 0, "/L"},
        {"length without digits", MakePdfWithHints("abc", "300"), 0, 0, 0, "/L"},
        {"end without digits", MakePdfWithHints("2000", "x"), 0, 0, 0, "/E"},
        {"length beyond 32 bits", MakePdfWithHints("4294969296", "300"), 0, 0, 0, "/L"},
        {"length of 2^40", MakePdfWithHints("1099511627776", "300"), 0, 0, 0, "/L"},
        {"length of 2^63", MakePdfWithHints("9223372036854775808", "300"), 0, 0, 0, "/L"},
    };
    int key = 0;
    for (const Case& c : cases) {
        std::string path = "/c/doc" + std::to_string(++key) + ".pdf";
        server.AddDocument(path, c.pdf);
        auto doc = OpenDocument(MakeRecord(path.c_str() + 1));
        ASSERT_TRUE(doc) << c.name;
        messages.calls.clear();
        CDocumentSource source(doc.get());
        EXPECT_EQ(c.result, source.Open(1)) << c.name;
        EXPECT_EQ(c.length, source.m_nLength) << c.name;
        EXPECT_EQ(c.doubledEnd, source.m_nDoubledEnd) << c.name;
        std::vector<UINT> expected;
        if (!c.result) expected.push_back(c.wrongHint ? IDS_BAD_LINEAR_HINT : IDS_NOT_LINEARISED);
        EXPECT_EQ(expected, messages.ids()) << c.name;
        // A wrong hint is told with the document and the hint it is.
        if (c.wrongHint && !messages.calls.empty())
            EXPECT_EQ("The document " + path.substr(1) + " cannot be read range by range: the " + c.wrongHint +
                          " hint in its first kilobyte is not a number of bytes from 1 to 2147483647.",
                      std::string(messages.calls[0].text))
                << c.name;
    }
    // An unreadable first kilobyte fails quietly; mode 0 reads nothing.
    auto doc = OpenDocument(MakeRecord("c/missing.pdf"));
    CDocumentSource source(doc.get());
    messages.calls.clear();
    EXPECT_EQ(0, source.Open(1));
    size_t asked = server.Ranges().size();
    EXPECT_EQ(1, source.Open(0));
    EXPECT_EQ(asked, server.Ranges().size());
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(SourceTest, ARangeNamesFolimarkAndTheKeyAndFillsNoMoreThanAsked) {
    std::string pdf = MakeLinearisedPdf(3000);
    server.AddDocument("/c/guide.pdf", pdf);
    server.AddDocument("/FOLIc/guide.pdf", pdf);
    auto doc = OpenDocument(MakeRecord("c/guide.pdf"));
    CDocumentSource source(doc.get());
    char buffer[200];
    memset(buffer, '#', sizeof buffer);
    // Folimark unset: "/" and the key. The server's reply is longer than the range: only the
    // asked length is placed.
    EXPECT_EQ(100, source.Read(buffer, 10, 100));
    EXPECT_EQ(pdf.substr(10, 100), std::string(buffer, 100));
    EXPECT_EQ('#', buffer[100]);
    app.SetMachineValue("Folimark", "FOLI");
    EXPECT_EQ(50, source.Read(buffer, 2950, 100));   // the end of the document: what there is
    EXPECT_EQ(pdf.substr(2950), std::string(buffer, 50));
    EXPECT_EQ(0, source.Read(buffer, 5000, 100));    // past the end: an empty reply
    auto texts = server.Texts();
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("5151;/c/guide.pdf;10-109;;;;;;", texts[0]);
    EXPECT_EQ("5151;/FOLIc/guide.pdf;2950-3049;;;;;;", texts[1]);
    // In local mode the key stands alone, below the library's "collect" folder.
    app.m_prefs.m_nDataSrc = 1;
    app.m_prefs.m_strRootPath = folder.path().c_str();
    folder.write("collect\\c\\guide.pdf", pdf);
    EXPECT_EQ(100, source.Read(buffer, 0, 100));
    EXPECT_EQ(pdf.substr(0, 100), std::string(buffer, 100));
    EXPECT_EQ(3u, server.Texts().size());
}

class HighlightTest : public ViewingTest {
protected:
    void SetUp() override {
        ViewingTest::SetUp();
        DeleteFileA(HighlightFilePath());
    }
    void TearDown() override {
        DeleteFileA(HighlightFilePath());
        ViewingTest::TearDown();
    }
};

TEST_F(HighlightTest, TheHitListGoesToTheFileOrToTheCaller) {
    const std::string xml = "<XML><Highlight><loc pg=0 pos=4 len=7></Highlight></XML>";
    server.AddHitList("c/guide.pdf", xml);
    auto doc = OpenDocument(MakeRecord("c/guide.pdf", "Manuals"));
    CViewer& viewer = *doc->m_pViewer;
    viewer.m_pDocument = doc.get();
    const std::string path = (const char*)HighlightFilePath();

    // No query: a leftover file is deleted all the same, and nothing is asked.
    folder.write("leftover", "old hits");
    CopyFileA((folder.path() + "\\leftover").c_str(), path.c_str(), FALSE);
    EXPECT_EQ(0, viewer.FetchHighlightFile());
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(server.Texts().empty());

    app.lastQuery = "<MANY>install";
    EXPECT_EQ(int(xml.size()), viewer.FetchHighlightFile());
    EXPECT_EQ(xml, ReadFile(path));
    EXPECT_EQ("5250;1;Manuals;c/guide.pdf;MISC;PLAIN;;;0;;<MANY>install", server.Texts().back());

    // With an out pointer: no file, the executed request is handed over.
    DeleteFileA(path.c_str());
    std::unique_ptr<CServerRequest> pHits;
    EXPECT_EQ(0, viewer.FetchHighlightFile(&pHits));
    ASSERT_TRUE(pHits);
    char* reply = nullptr;
    ASSERT_EQ(int(xml.size()), pHits->GetResult(&reply));
    EXPECT_EQ(xml, std::string(reply, xml.size()));
    EXPECT_FALSE(Exists(path));

    // An empty hit list writes no file; no query gives no request object.
    server.AddHitList("c/guide.pdf", "");
    EXPECT_EQ(0, viewer.FetchHighlightFile());
    EXPECT_FALSE(Exists(path));
    app.lastQuery = "";
    EXPECT_EQ(0, viewer.FetchHighlightFile(&pHits));
    EXPECT_FALSE(pHits);
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(HighlightTest, ADocumentReadingTheFileKeepsTheNextOneFromWritingIt) {
    // Both fetch on worker threads, as the hosted viewer's highlight workers do. The first reads
    // its file only after the second has started to fetch: holding the lock from its write to
    // its read, it still reads its own hits.
    app.lastQuery = "<MANY>install";
    std::vector<std::unique_ptr<CTessarinDoc>> docs;
    for (int i = 0; i < 2; ++i) {
        std::string key = "c/doc" + std::to_string(i) + ".pdf";
        server.AddHitList(key, "<XML>hits of " + key + "</XML>");
        docs.push_back(OpenDocument(MakeRecord(key.c_str())));
        docs.back()->m_pViewer->m_pDocument = docs.back().get();
    }
    HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::string firstRead, secondRead;
    std::thread first([&] {
        CHighlightFileLock lock;
        docs[0]->m_pViewer->FetchHighlightFile();
        SetEvent(written);
        Sleep(500);
        firstRead = ReadFile((const char*)HighlightFilePath());
    });
    std::thread second([&] {
        WaitForSingleObject(written, INFINITE);
        CHighlightFileLock lock;
        docs[1]->m_pViewer->FetchHighlightFile();
        secondRead = ReadFile((const char*)HighlightFilePath());
    });
    first.join();
    second.join();
    CloseHandle(written);
    EXPECT_EQ("<XML>hits of c/doc0.pdf</XML>", firstRead);
    EXPECT_EQ("<XML>hits of c/doc1.pdf</XML>", secondRead);
}

} // namespace
