// The external viewer: where the file comes from in each mode, the copy into the cache folder
// with its progress dialog, and the viewer program's command line.
#include "HelperViewer.h"
#include "CacheCopies.h"
#include "CacheRecordHolder.h"
#include "ViewingSupport.h"
#include "StderrCapture.h"
#include "TestFiles.h"
#include "resource.h"
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace {

TEST(HelperCommandLine, ProgramAndFileAreQuotedAndAQuoteInEitherIsRefused) {
    const struct { const char* program; const char* file; bool ok; const char* line; } cases[] = {
        {"C:\\Viewer\\Acrobat.exe", "C:\\lib\\collect\\a b.pdf", true, "\"C:\\Viewer\\Acrobat.exe\" \"C:\\lib\\collect\\a b.pdf\""},
        {"v.exe", "x.pdf\" /s \"y.pdf", false, ""},
        {"v\".exe", "x.pdf", false, ""},
    };
    for (const auto& c : cases) {
        CString line("unchanged");
        EXPECT_EQ(c.ok, BuildHelperCommandLine(c.program, c.file, line)) << c.file;
        if (c.ok) EXPECT_STREQ(c.line, line);
    }
    // Nothing is cut: a long path keeps its closing quote.
    std::string longFile = "C:\\" + std::string(600, 'd') + ".pdf";
    CString line;
    ASSERT_TRUE(BuildHelperCommandLine("v.exe", longFile.c_str(), line));
    EXPECT_EQ("\"v.exe\" \"" + longFile + "\"", std::string(line));
}

TEST(HelperCacheKey, OnlyRelativeKeysThatStayBelowTheFolderNameACopy) {
    const struct { const char* key; bool ok; } cases[] = {
        {"manuals/docs/guide.pdf", true}, {"guide.pdf", true}, {"a\\b.pdf", true}, {"a..b/c.pdf", true},
        {"../guide.pdf", false}, {"a/../../guide.pdf", false}, {"a/./b.pdf", false}, {"/abs/b.pdf", false},
        {"\\abs\\b.pdf", false}, {"C:/b.pdf", false}, {"a//b.pdf", false}, {"a/", false}, {"", false},
        {"a\"b.pdf", false}, {"..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ok, IsSafeDocumentKey(c.key)) << c.key;
}

class HelperTest : public ViewingTest {
protected:
    std::string recorderLine(const std::string& file) { return "\"" + RecorderPath() + "\" \"" + file + "\""; }
    // Opens the record through a temporary document as the application does; Open's result.
    int openWithHelper(const DocumentRecord& record, int* pOpenOk = nullptr) {
        auto doc = OpenDocument(record);
        EXPECT_TRUE(doc);
        if (!doc) return -1;
        int result = doc->m_pViewer->Open(doc.get(), nullptr);
        if (pOpenOk) *pOpenOk = doc->m_pViewer->m_bOpenOk;
        return result;
    }
    // Server mode with a cache folder of the test's own.
    std::string useCache() {
        std::string cache = folder.path() + "\\cache";
        CreateDirectoryA(cache.c_str(), nullptr);
        app.SetMachineValue("Cache", cache);
        return cache;
    }
    // What the program left below the cache folder: every file but the lock of its record.
    static std::vector<std::string> leftIn(const std::string& cache) {
        std::vector<std::string> files;
        for (const std::string& f : testfiles::FilesBelow(cache))
            if (f != kCacheRecordLockName) files.push_back(f);
        return files;
    }
    // The copies below the cache folder, sorted: every file but the folder's record of them.
    static std::vector<std::string> copiesIn(const std::string& cache) {
        std::vector<std::string> copies;
        for (const std::string& f : leftIn(cache))
            if (f != kCacheRecordName) copies.push_back(f);
        std::sort(copies.begin(), copies.end());
        return copies;
    }
    // The lines of the cache folder's record, sorted.
    static std::vector<std::string> recordOf(const std::string& cache) {
        std::vector<std::string> lines;
        std::string text = testfiles::ReadFileBytes(cache + "\\" + kCacheRecordName);
        for (size_t start = 0, end; start < text.size(); start = end + 2) {
            end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(HelperTest, LocalModeStartsTheViewerOnTheLibraryFileWithoutACopy) {
    app.m_prefs.m_nDataSrc = 1;
    app.m_prefs.m_strRootPath = folder.path().c_str();
    int ok = -1;
    EXPECT_EQ(1, openWithHelper(MakeRecord("Manuals/docs/guide.pdf"), &ok));
    EXPECT_EQ(1, ok);
    auto launches = Launches();
    ASSERT_EQ(1u, launches.size());
    EXPECT_EQ(recorderLine(folder.path() + "\\collect\\Manuals\\docs\\guide.pdf"), launches[0]);
    EXPECT_TRUE(server.Texts().empty());
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(HelperTest, SharedServerFolderReportsTheOpeningEvenWhenTheFileIsMissing) {
    app.m_prefs.m_nServerDocTransferMode = 1;
    app.m_prefs.m_strServerDocRootPath = (folder.path() + "\\share").c_str();
    app.m_strUserName = "anna";
    EXPECT_EQ(1, openWithHelper(MakeRecord("Manuals/guide.pdf", "Manuals", "TD-100")));
    auto texts = server.Texts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("5206;anna;Manuals;TD-100;B;", texts[0]);
    auto launches = Launches();
    ASSERT_EQ(1u, launches.size());
    EXPECT_EQ(recorderLine(folder.path() + "\\share\\folimark\\Manuals\\guide.pdf"), launches[0]);
}

TEST_F(HelperTest, ServerModeCopiesTheDocumentRangeByRangeOnceWithItsProgress) {
    std::string cache = useCache();
    const size_t kChunk = 131072;
    const struct { const char* key; size_t size; std::vector<std::string> ranges; } cases[] = {
        {"Manuals/docs/big.pdf", 3 * kChunk + 65536,
         {"0-1023", "0-131071", "131072-262143", "262144-393215", "393216-458751"}},
        {"Manuals/docs/even.pdf", 2 * kChunk, {"0-1023", "0-131071", "131072-262143"}},
        {"Manuals/small.pdf", 700, {"0-1023", "0-699"}},
    };
    std::mutex mutex;
    std::string status;
    server.onRange = [&](int) {
        HWND dlg = FindWindowA("#32770", "Copying Document");
        std::lock_guard<std::mutex> lock(mutex);
        char text[256] = "";
        if (dlg) GetDlgItemTextA(dlg, IDC_PROGRESS_STATUS, text, sizeof text);
        status = dlg && IsWindowVisible(dlg) ? text : "no dialog";
    };
    size_t launched = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        size_t before = server.Ranges().size();
        std::string pdf = MakeLinearisedPdf(c.size, unsigned(c.size));
        server.AddDocument(std::string("/") + c.key, pdf);
        EXPECT_EQ(1, openWithHelper(MakeRecord(c.key)));
        auto ranges = server.Ranges();
        EXPECT_EQ(c.ranges, std::vector<std::string>(ranges.begin() + before, ranges.end()));
        std::string copy = cache + "\\" + c.key;
        for (char& ch : copy) if (ch == '/') ch = '\\';
        EXPECT_TRUE(ReadFile(copy) == pdf);
        EXPECT_EQ("Copying " + std::string(c.key) + " from the document server 127.0.0.1...", status);
        EXPECT_FALSE(FindWindowA("#32770", "Copying Document"));
        auto launches = Launches(++launched);
        ASSERT_EQ(launched, launches.size());
        EXPECT_EQ(recorderLine(copy), launches.back());

        // A second opening in this run takes the copy: no byte is asked again.
        size_t after = server.Ranges().size();
        EXPECT_EQ(1, openWithHelper(MakeRecord(c.key)));
        EXPECT_EQ(after, server.Ranges().size());
        EXPECT_EQ(recorderLine(copy), Launches(++launched).back());
    }
    // Only the finished copies are there, each entered to be deleted when the program ends.
    const std::vector<std::string> copies = {"Manuals\\docs\\big.pdf", "Manuals\\docs\\even.pdf", "Manuals\\small.pdf"};
    EXPECT_EQ(copies, copiesIn(cache));
    // The record names them, and no temporary file any more: a later start deletes just them.
    EXPECT_EQ(copies, recordOf(cache));
    EXPECT_EQ(3, app.m_tempFiles.GetCount());
    EXPECT_TRUE(messages.calls.empty());
}

TEST_F(HelperTest, DocumentsOfTheSameFileNameInTwoCollectionsGetCopiesOfTheirOwn) {
    std::string cache = useCache();
    std::string first = MakeLinearisedPdf(5000, 1), second = MakeLinearisedPdf(6000, 2);
    server.AddDocument("/Manuals/guide.pdf", first);
    server.AddDocument("/Notes/guide.pdf", second);
    EXPECT_EQ(1, openWithHelper(MakeRecord("Manuals/guide.pdf", "Manuals")));
    EXPECT_EQ(1, openWithHelper(MakeRecord("Notes/guide.pdf", "Notes")));
    EXPECT_TRUE(ReadFile(cache + "\\Manuals\\guide.pdf") == first);
    EXPECT_TRUE(ReadFile(cache + "\\Notes\\guide.pdf") == second);
    auto launches = Launches(2);
    ASSERT_EQ(2u, launches.size());
    EXPECT_EQ(recorderLine(cache + "\\Notes\\guide.pdf"), launches[1]);
}

TEST_F(HelperTest, CancelAnsweredYesLeavesNoFileAndNoCancelsNothing) {
    std::string cache = useCache();
    std::string pdf = MakeLinearisedPdf(5 * 131072);
    server.AddDocument("/Manuals/big.pdf", pdf);
    // Cancel is pressed while the third range is on its way.
    server.onRange = [&](int number) {
        if (number == 3) PostMessageA(FindWindowA("#32770", "Copying Document"), WM_COMMAND, IDCANCEL, 0);
    };
    messages.answers = {IDNO};
    EXPECT_EQ(1, openWithHelper(MakeRecord("Manuals/big.pdf")));
    EXPECT_TRUE(ReadFile(cache + "\\Manuals\\big.pdf") == pdf);
    ASSERT_EQ(1u, messages.calls.size());
    EXPECT_EQ(UINT(IDS_CANCEL_COPY), messages.calls[0].id);
    EXPECT_STREQ("Stop copying Manuals/big.pdf?", messages.calls[0].text);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONQUESTION), messages.calls[0].flags);

    server.AddDocument("/Manuals/other.pdf", pdf);
    size_t before = server.Ranges().size();
    server.onRange = [&](int number) {
        if (number == int(before) + 3) PostMessageA(FindWindowA("#32770", "Copying Document"), WM_COMMAND, IDCANCEL, 0);
    };
    messages.calls.clear();
    messages.answers = {IDYES};
    int ok = -1;
    EXPECT_EQ(0, openWithHelper(MakeRecord("Manuals/other.pdf"), &ok));
    EXPECT_EQ(0, ok);
    EXPECT_EQ(std::vector<UINT>{UINT(IDS_CANCEL_COPY)}, messages.ids());
    EXPECT_EQ(std::vector<std::string>{"Manuals\\big.pdf"}, copiesIn(cache));
    EXPECT_EQ(std::vector<std::string>{"Manuals\\big.pdf"}, recordOf(cache));
    EXPECT_EQ(before + 3, server.Ranges().size());
    EXPECT_EQ(1u, Launches(2, 500).size());
    EXPECT_FALSE(FindWindowA("#32770", "Copying Document"));
}

// Cancel while a range is awaited gives that range up at once: the question comes without
// waiting for the server (a few tenths of a second after the click, where the time-out is 30 s);
// No asks for the range again, Yes leaves no file.
TEST_F(HelperTest, CancelGivesTheAwaitedRangeUpAtOnce) {
    std::string cache = useCache();
    std::string pdf = MakeLinearisedPdf(5 * 131072);
    app.m_prefs.m_nTimeout = 30000;
    const struct {
        const char* name;
        const char* range;   // held by the server the first time it is asked for
        int answer;
        bool copied;
    } cases[] = {
        {"first kilobyte, No", "0-1023", IDNO, true},
        {"third range, No", "262144-393215", IDNO, true},
        {"third range, Yes", "262144-393215", IDYES, false},
        {"first kilobyte, Yes", "0-1023", IDYES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key = std::string("Manuals/held") + std::to_string(&c - cases) + ".pdf";
        server.AddDocument("/" + key, pdf);
        std::atomic<int> held{0};
        std::atomic<DWORD> clicked{0};
        server.replyInstead = [&](const std::string& range, const std::string&, ScriptedReply& reply) {
            if (range != c.range || held++ > 0) return false;
            // The dialog's Cancel once the server holds the range.
            clicked = GetTickCount();
            PostMessageA(FindWindowA("#32770", "Copying Document"), WM_COMMAND, IDCANCEL, 0);
            reply = ScriptedReply::Never();
            return true;
        };
        messages.calls.clear();
        messages.answers = {c.answer};
        int ok = -1;
        EXPECT_EQ(c.copied ? 1 : 0, openWithHelper(MakeRecord(key.c_str()), &ok));
        EXPECT_EQ(c.copied ? 1 : 0, ok);
        EXPECT_EQ(std::vector<UINT>{UINT(IDS_CANCEL_COPY)}, messages.ids());
        EXPECT_LT(messages.lastTick - clicked, 5000u) << "ms from the click to the question";
        std::string copy = cache + "\\" + key;
        for (char& ch : copy) if (ch == '/') ch = '\\';
        EXPECT_EQ(c.copied, ReadFile(copy) == pdf);
        EXPECT_FALSE(FindWindowA("#32770", "Copying Document"));
    }
    server.replyInstead = nullptr;
    // Only the finished copies are there.
    EXPECT_EQ((std::vector<std::string>{"Manuals\\held0.pdf", "Manuals\\held1.pdf"}), copiesIn(cache));
}

TEST_F(HelperTest, RefusalsStartNothingAndLeaveNoFile) {
    struct Case {
        const char* name;
        const char* key;
        std::string pdf;     // served under "/" and the key when not empty
        bool cache;          // the cache folder is set
        std::vector<UINT> messages;
        bool asksBytes;
    };
    std::string good = MakeLinearisedPdf(3 * 131072);
    const Case cases[] = {
        {"quote in the key", "Manuals/a\" /x \"b.pdf", good, true, {IDS_DOCUMENT_KEY_REFUSED}, false},
        {"key leaves the cache folder", "../../outside.pdf", good, true, {IDS_DOCUMENT_KEY_REFUSED}, false},
        {"no cache folder", "Manuals/nocache.pdf", good, false, {IDS_NO_CACHE_FOLDER}, false},
        {"not linearised", "Manuals/flat.pdf", "%PDF-1.4\n" + std::string(3000, 'x'), true, {IDS_NOT_LINEARISED}, true},
        {"document the server lacks", "Manuals/none.pdf", "", true, {IDS_DOCUMENT_NOT_READ}, true},
        {"a range that brings nothing", "Manuals/short.pdf", good.substr(0, 131072 + 500), true, {IDS_DOCUMENT_NOT_READ}, true},
        // Names that no copy can take are refused before a byte is asked for.
        {"key naming a device", "NUL", good, true, {IDS_DOCUMENT_KEY_DEVICE}, false},
        {"key part naming a device", "Manuals/CON/a.pdf", good, true, {IDS_DOCUMENT_KEY_DEVICE}, false},
        {"port with an extension", "Manuals/COM1.pdf", good, true, {IDS_DOCUMENT_KEY_DEVICE}, false},
        {"wildcards", "Manuals/a*b?.pdf", good, true, {IDS_DOCUMENT_KEY_CHARACTER}, false},
        {"control character", "Manuals/a\x01b.pdf", good, true, {IDS_DOCUMENT_KEY_CHARACTER}, false},
        // A key that would add fields to the range request is never sent.
        {"separator in the key", "Manuals/a;b.pdf", good, true, {IDS_DOCUMENT_NOT_READ}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cache = folder.path() + "\\cache-" + std::to_string(&c - cases);
        CreateDirectoryA(cache.c_str(), nullptr);
        app.SetMachineValue("Cache", c.cache ? cache : "");
        if (!c.pdf.empty()) server.AddDocument(std::string("/") + c.key, c.pdf);
        size_t before = server.Ranges().size();
        messages.calls.clear();
        int ok = -1;
        EXPECT_EQ(0, openWithHelper(MakeRecord(c.key), &ok));
        EXPECT_EQ(0, ok);
        EXPECT_EQ(c.messages, messages.ids());
        const std::string said = messages.calls.empty() ? "" : std::string(messages.calls[0].text);
        // Each message about the document names it.
        if (c.messages != std::vector<UINT>{IDS_NO_CACHE_FOLDER} && c.messages != std::vector<UINT>{IDS_NOT_LINEARISED})
            EXPECT_NE(std::string::npos, said.find(c.key)) << said;
        if (strchr(c.key, ';')) EXPECT_NE(std::string::npos, said.find("a request to the document server cannot carry")) << said;
        EXPECT_EQ(c.asksBytes, server.Ranges().size() > before);
        EXPECT_TRUE(leftIn(cache).empty());
    }
    EXPECT_TRUE(Launches(1, 300).empty());
    EXPECT_FALSE(Exists(folder.path() + "\\..\\outside.pdf"));
}

// A copy is made only where its final path lies in the cache folder itself, and a copy that
// cannot be made says why. Links are made from the Unix side: under Wine a link to a folder
// looks like a folder, a link to a file like a plain file, and writing through either reaches
// the target.
TEST_F(HelperTest, ACopyIsMadeOnlyInTheCacheFolderAndARefusalNamesItsCause) {
    const std::string pdf = MakeLinearisedPdf(3 * 131072);
    const std::string outside = folder.path() + "\\outside";
    const std::string mine(400, 'm');
    const std::string longValue = folder.path() + "\\" + std::string(260, 'c');
    struct Case {
        const char* name;
        const char* key;
        std::function<std::string(const std::string& cache)> prepare;   // the Cache value
        std::vector<std::pair<std::string, std::string>> links;          // below the cache folder -> target
        UINT message;
    };
    const Case cases[] = {
        {"the cache folder not there yet: made, and the copy with it", "Manuals/guide.pdf",
         [](const std::string& cache) {
             RemoveDirectoryA(cache.c_str());
             return cache + "\\new";
         },
         {}, 0},
        {"the copy's name a folder", "Manuals/dir.pdf",
         [&](const std::string& cache) {
             CreateDirectoryA((cache + "\\Manuals").c_str(), nullptr);
             CreateDirectoryA((cache + "\\Manuals\\dir.pdf").c_str(), nullptr);
             return cache;
         },
         {}, IDS_CACHE_COPY_IS_FOLDER},
        {"a subfolder a link to a user's folder", "Manuals/guide.pdf", [](const std::string& c) { return c; },
         {{"Manuals", outside}}, IDS_CACHE_FOLDER_LEADS_OUT},
        {"a folder deeper on the way a link", "Manuals/sub/guide.pdf",
         [](const std::string& cache) {
             CreateDirectoryA((cache + "\\Manuals").c_str(), nullptr);
             return cache;
         },
         {{"Manuals\\sub", outside}}, IDS_CACHE_FOLDER_LEADS_OUT},
        {"the record's new form a link", "Manuals/guide.pdf", [](const std::string& c) { return c; },
         {{".tessarin-copies.new", outside + "\\guide.pdf"}}, IDS_CACHE_RECORD_BLOCKED},
        {"the record's new form a link that leads nowhere", "Manuals/guide.pdf", [](const std::string& c) { return c; },
         {{".tessarin-copies.new", outside + "\\none.pdf"}}, IDS_CACHE_RECORD_BLOCKED},
        {"the record's lock a link", "Manuals/guide.pdf", [](const std::string& c) { return c; },
         {{kCacheRecordLockName, outside + "\\guide.pdf"}}, IDS_CACHE_RECORD_BLOCKED},
        {"the Cache value a link to a drive's root", "Manuals/guide.pdf",
         [](const std::string& cache) { return cache + "\\root"; }, {{"root", "C:\\"}}, IDS_CACHE_FOLDER_REFUSED},
        {"the Cache value longer than a path may be", "Manuals/guide.pdf",
         [&](const std::string&) { return longValue; }, {}, IDS_CACHE_FOLDER_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cache = folder.path() + "\\cache-" + std::to_string(&c - cases);
        CreateDirectoryA(cache.c_str(), nullptr);
        testfiles::RemoveTree(outside);
        CreateDirectoryA(outside.c_str(), nullptr);
        testfiles::WriteFileBytes(outside + "\\guide.pdf", mine);
        // Windows does not see a link that leads nowhere: the one to "none.pdf" is made while
        // the file is there.
        testfiles::WriteFileBytes(outside + "\\none.pdf", "");
        app.SetMachineValue("Cache", c.prepare(cache));
        server.AddDocument(std::string("/") + c.key, pdf);
        std::vector<std::unique_ptr<testfiles::UnixLink>> links;
        for (const auto& l : c.links) {
            links.emplace_back(new testfiles::UnixLink(cache + "\\" + l.first, l.second));
            ASSERT_TRUE(links.back()->made()) << l.first;
        }
        DeleteFileA((outside + "\\none.pdf").c_str());
        const std::string recordBefore = testfiles::ReadFileBytes(cache + "\\" + kCacheRecordName);
        messages.calls.clear();
        int ok = -1;
        EXPECT_EQ(c.message ? 0 : 1, openWithHelper(MakeRecord(c.key), &ok));
        EXPECT_EQ(c.message ? 0 : 1, ok);
        EXPECT_EQ(c.message ? std::vector<UINT>{c.message} : std::vector<UINT>{}, messages.ids());
        // The user's file and folder stay as they were; a refusal has not grown the record.
        EXPECT_EQ(mine, testfiles::ReadFileBytes(outside + "\\guide.pdf"));
        EXPECT_EQ(std::vector<std::string>{"guide.pdf"}, testfiles::FilesBelow(outside));
        if (c.message) EXPECT_EQ(recordBefore, testfiles::ReadFileBytes(cache + "\\" + kCacheRecordName));
        links.clear();
        if (c.message) {
            EXPECT_TRUE(copiesIn(cache).empty());
        } else {
            EXPECT_EQ(pdf, testfiles::ReadFileBytes(cache + "\\new\\Manuals\\guide.pdf"));
            EXPECT_EQ(1u, Launches(1, 5000).size());
        }
    }
    EXPECT_EQ(1u, Launches(2, 300).size());   // only the copy that was made
}

TEST_F(HelperTest, ACopyThatFailsSaysWhyAndLeavesNoFile) {
    std::string cache = useCache();
    std::string pdf = MakeLinearisedPdf(3 * 131072);
    server.AddDocument("/Manuals/guide.pdf", pdf);
    app.m_prefs.m_nTimeout = 500;
    const std::string kNotRead = "The document Manuals/guide.pdf could not be read: ";
    struct Case {
        const char* name;
        const char* range;   // the request that misbehaves
        std::function<ScriptedReply(const std::string& bytes)> reply;
        std::vector<UINT> messages;
        const char* why;
    };
    const Case cases[] = {
        {"first kilobyte cut short", "0-1023", [](const std::string& b) { return ScriptedReply::ClosedEarly(b, 500); },
         {IDS_DOCUMENT_NOT_READ}, "the document server ended the connection before its reply was complete"},
        {"range cut short", "131072-262143", [](const std::string& b) { return ScriptedReply::ClosedEarly(b, 1000); },
         {IDS_DOCUMENT_NOT_READ}, "the document server ended the connection before its reply was complete"},
        {"range reset", "131072-262143", [](const std::string& b) { return ScriptedReply::Reset(ScriptedReply::Header(int32_t(b.size())) + "x"); },
         {IDS_WSAECONNRESET, IDS_DOCUMENT_NOT_READ}, "the document server ended the connection before its reply was complete"},
        {"range longer than announced", "0-131071",
         [](const std::string& b) { return ScriptedReply::WrongLength(b, int32_t(b.size() - 100)); },
         {IDS_DOCUMENT_NOT_READ}, "the document server's reply did not have the length it announced"},
        {"range of no bytes", "262144-393215", [](const std::string&) { return ScriptedReply::Whole(""); },
         {IDS_DOCUMENT_NOT_READ}, "none of the bytes asked for came"},
        {"range never answered", "0-131071", [](const std::string&) { return ScriptedReply::Never(); },
         {IDS_ERR_NO_REPLY, IDS_DOCUMENT_NOT_READ}, "the document server did not answer in time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.replyInstead = [&](const std::string& range, const std::string& bytes, ScriptedReply& reply) {
            if (range != c.range) return false;
            reply = c.reply(bytes);
            return true;
        };
        messages.calls.clear();
        int ok = -1;
        EXPECT_EQ(0, openWithHelper(MakeRecord("Manuals/guide.pdf"), &ok));
        EXPECT_EQ(0, ok);
        EXPECT_EQ(c.messages, messages.ids());
        if (!messages.calls.empty()) EXPECT_EQ(kNotRead + c.why + ".", std::string(messages.calls.back().text));
        EXPECT_TRUE(leftIn(cache).empty());
        EXPECT_FALSE(FindWindowA("#32770", "Copying Document"));
    }
    server.replyInstead = nullptr;
    EXPECT_TRUE(Launches(1, 300).empty());
}

// A record another program holds for longer than the wait refuses the copy and says so, before
// a byte of the document is copied, or, when it was taken meanwhile, as the copy would take the
// temporary file's place (told before as a disc without room). No copy is left.
TEST_F(HelperTest, ACopyWhoseRecordAnotherProgramHoldsIsToldAsInUse) {
    const std::string cache = useCache();
    server.AddDocument("/Manuals/guide.pdf", MakeLinearisedPdf(3 * 131072));
    app.m_prefs.m_nTimeout = 90000;   // the clock below runs fast
    std::atomic<DWORD> now{GetTickCount()};
    fw::SetClockHook([&] { return now += 1000; });
    struct Case {
        const char* name;
        const char* takenAt;   // the range being served when the other program takes the record
    };
    const Case cases[] = {{"held before the copy", nullptr}, {"taken while the last range comes", "262144-393215"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CacheRecordHolder> other(c.takenAt ? nullptr : new CacheRecordHolder(cache));
        server.replyInstead = [&](const std::string& range, const std::string&, ScriptedReply&) {
            if (c.takenAt && range == c.takenAt) other.reset(new CacheRecordHolder(cache));
            return false;
        };
        messages.calls.clear();
        int ok = -1;
        EXPECT_EQ(0, openWithHelper(MakeRecord("Manuals/guide.pdf"), &ok));
        EXPECT_EQ(0, ok);
        EXPECT_TRUE(other && other->Holds());
        EXPECT_EQ(std::vector<UINT>{UINT(IDS_CACHE_RECORD_IN_USE)}, messages.ids());
        other.reset();
        server.replyInstead = nullptr;
        EXPECT_TRUE(copiesIn(cache).empty());
    }
    fw::SetClockHook(nullptr);
    EXPECT_TRUE(Launches(1, 300).empty());
}

TEST_F(HelperTest, AViewerProgramThatCannotStartIsReported) {
    app.m_prefs.m_nDataSrc = 1;
    app.m_prefs.m_strRootPath = folder.path().c_str();
    app.m_prefs.m_strHelperName = (folder.path() + "\\no viewer.exe").c_str();
    int ok = -1;
    StderrCapture log(folder.path() + "\\log.txt");
    EXPECT_EQ(0, openWithHelper(MakeRecord("Manuals/guide.pdf"), &ok));
    const std::string logged = log.Stop();
    EXPECT_EQ(1, ok);   // the file was there; only the program failed
    ASSERT_EQ(std::vector<UINT>{UINT(IDS_HELPER_NOT_STARTED)}, messages.ids());
    const std::string said(messages.calls[0].text);
    EXPECT_NE(std::string::npos, said.find("no viewer.exe"));
    // The system's reason is in the log line, not in the user's message.
    EXPECT_NE(std::string::npos, logged.find("no viewer.exe did not start: CreateProcess error " +
                                             std::to_string(ERROR_FILE_NOT_FOUND) + "\n")) << logged;
    EXPECT_EQ(std::string::npos, said.find("error")) << said;
}

} // namespace
