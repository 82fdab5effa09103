// A document shown by the viewer's browser plug-in stand-in: the module and one instance, fed
// from the local library or the document server, read back through the plug-in's trace.
#include "TestFiles.h"
#include <gtest/gtest.h>
#include "FakeDocServer.h"
#include "HostFunctions.h"
#include "HostedViewerTestApp.h"
#include "ModuleList.h"
#include "PdfWriter.h"
#include "PluginModule.h"
#include "PluginStream.h"
#include "TessarinDoc.h"
#include "resource.h"
#include <windows.h>
#include <tlhelp32.h>
#include <atomic>
#include <functional>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counts this process's threads in a system-wide thread snapshot.
int threadCount() {
    int n = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te{sizeof te};
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    CloseHandle(snap);
    return n;
}

// Handles this thread's messages until done holds or ms have passed; it returns nothing, so
// callers check the outcome themselves.
void pump(DWORD ms, const std::function<bool()>& done) {
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms && !done()) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
}

class HostedDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        // The root name carries the process id, so separate runs do not share files.
        m_root = std::string(tmp) + "hosted-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_root.c_str(), nullptr);
        CreateDirectoryA((m_root + "\\collect").c_str(), nullptr);
        CreateDirectoryA((m_root + "\\collect\\manuals").c_str(), nullptr);
        m_log = m_root + "\\plugin.log";
        // The plug-in writes its trace to the file this variable names; the tests read that file
        // to see what it was given.
        SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", m_log.c_str());
        std::vector<std::string> pages;
        // 40 pages of about 3000 letters each, so the document is far larger than one kilobyte and
        // arrives in many ranges.
        for (int i = 0; i < 40; ++i) pages.push_back("Page " + std::to_string(i + 1) + "\n" + std::string(3000, char('a' + i % 26)));
        m_pdf = PdfWriter::Build(pages, "Pump manual", "hosted");
        FILE* f = fopen((m_root + "\\collect\\manuals\\pump.pdf").c_str(), "wb");
        fwrite(m_pdf.data(), 1, m_pdf.size(), f);
        fclose(f);

        // Data source 1 with this root is the setting for the local tests; the server tests set 0
        // and a server address instead.
        theApp.m_prefs.m_nDataSrc = 1;
        theApp.m_prefs.m_strRootPath = m_root.c_str();
        theApp.m_prefs.m_strPluginLoc = (testfiles::BuildFolder() + "\\bin\\Viewer\\Browser").c_str();
        theApp.m_strQuery.Empty();
        // A fresh module list for each test, so no state carries over.
        theApp.m_pModuleList = std::make_unique<CModuleList>();
        // Every message box is recorded and answered with OK instead of being shown, so a test can
        // check the exact texts and never blocks.
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) {
            m_messages.push_back(c);
            return IDOK;
        });
        // The plug-in error texts are read from the program's own file, found on the path.
        char path[8192];
        DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
        m_savedPath.assign(path, n < sizeof path ? n : 0);
        SetEnvironmentVariableA("PATH", (testfiles::BuildFolder() + "\\bin;" + m_savedPath).c_str());
        // A plain window serves as the host the viewer draws into.
        m_window = CreateWindowExA(0, "STATIC", "document", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
        m_doc.m_pRecord.reset(new DocumentRecord);
        CopyField(m_doc.m_pRecord->VdkVgwKey, "manuals\\pump.pdf");
        m_doc.SetPathFromRecord();
    }
    void TearDown() override {
        // The viewer is released before the module that made it.
        m_viewer.reset();
        m_module.reset();
        theApp.m_pModuleList.reset();
        DestroyWindow(m_window);
        fw::SetMessageBoxHook(nullptr);
        SetEnvironmentVariableA("PATH", m_savedPath.c_str());
        // Clears the variables any test may have set, so the next test starts without them.
        for (const char* v : {"TESS_BROWSERPLUGIN_LOG", "TESS_BROWSERPLUGIN_READY", "TESS_BROWSERPLUGIN_FAIL"})
            SetEnvironmentVariableA(v, nullptr);
        // Files are removed first and folders innermost first, because a folder must be empty to
        // be removed.
        DeleteFileA(m_log.c_str());
        DeleteFileA((m_root + "\\collect\\manuals\\pump.pdf").c_str());
        RemoveDirectoryA((m_root + "\\collect\\manuals").c_str());
        RemoveDirectoryA((m_root + "\\collect").c_str());
        RemoveDirectoryA(m_root.c_str());
    }
    void open() {
        m_module.reset(new CPluginModule("manuals\\pump.pdf"));
        // Open must return 1 here; tests that expect another result build the viewer themselves.
        m_viewer.reset(m_module->CreateInstance(2));
        ASSERT_TRUE(m_viewer);
        EXPECT_EQ(1, m_viewer->Open(&m_doc, m_window));
    }
    // The plug-in logs a "complete" line once it has the whole document.
    bool complete() { return testfiles::ReadFileBytes(m_log).find("complete ") != std::string::npos; }
    // The offsets of the writes after the first request, in the order they came.
    std::vector<long> writesAfterFirstRequest() {
        // Lines before the first "request " line are the first part's writes and are skipped; each
        // offset is the number after "write ".
        std::istringstream in(testfiles::ReadFileBytes(m_log));
        std::string word;
        std::vector<long> offsets;
        bool requested = false;
        std::string line;
        while (std::getline(in, line)) {
            if (line.compare(0, 8, "request ") == 0) requested = true;
            else if (requested && line.compare(0, 6, "write ") == 0) offsets.push_back(atol(line.c_str() + 6));
        }
        return offsets;
    }

    std::string m_root, m_log, m_pdf, m_savedPath;
    HWND m_window = nullptr;
    CTessarinDoc m_doc;
    std::unique_ptr<CPluginModule> m_module;
    std::unique_ptr<CViewer> m_viewer;
    std::vector<fw::MessageBoxCall> m_messages;
};

TEST_F(HostedDocumentTest, TheLocalDocumentReachesThePluginWholeTheLatestRangeFirst) {
    // The plug-in accepts at most 16384 bytes at a time.
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "16384");
    open();
    EXPECT_TRUE(m_viewer->m_bOpenOk);
    // Waits up to ten seconds for the whole document.
    pump(10000, [&] { return complete(); });
    std::string log = testfiles::ReadFileBytes(m_log);
    EXPECT_NE(std::string::npos, log.find("newstream manuals\\pump.pdf application/pdf " + std::to_string(m_pdf.size()) + "\n")) << log.substr(0, 400);
    // The complete line gives the size, the FNV-1a hash of the bytes received and the page count,
    // so a match shows every byte arrived in place.
    EXPECT_NE(std::string::npos, log.find("complete " + std::to_string(m_pdf.size()) + " " + testfiles::Fnv1aHex(m_pdf) + " 40\n")) << log.substr(0, 2000);
    // The first part is four times the first page's end, cut to what the plug-in is ready for.
    EXPECT_NE(std::string::npos, log.find("write 0 16384\n"));
    // Each request's ranges arrive latest first.
    std::vector<long> writes = writesAfterFirstRequest();
    // At least three writes are needed to see two descending steps.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_GT(writes[0], writes[1]);
    EXPECT_GT(writes[1], writes[2]);
    // No query: the address is the document key alone, and no highlight file is asked for.
    EXPECT_EQ(std::string::npos, log.find("geturl"));
    // Resizing passes the new size with x and y 0.
    SetWindowPos(m_window, nullptr, 0, 0, 620, 480, SWP_NOMOVE | SWP_NOZORDER);
    // The viewer is told to resize after the window has changed size.
    m_viewer->Resize();
    RECT rc;
    GetWindowRect(m_window, &rc);
    EXPECT_NE(std::string::npos, testfiles::ReadFileBytes(m_log).find("setwindow 0 0 " + std::to_string(rc.right - rc.left) + " " +
                                                      std::to_string(rc.bottom - rc.top) + "\n"));
    m_viewer->Close();
    m_viewer.reset();
    m_module.reset();
    log = testfiles::ReadFileBytes(m_log);
    // Closing destroys the stream, then the instance, and then shuts the plug-in down.
    EXPECT_NE(std::string::npos, log.find("destroystream manuals\\pump.pdf 0\ndestroy\nshutdown\n")) << log.substr(log.size() - 300);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(HostedDocumentTest, ClosingWhileRangesAreInFlightEndsEveryWorker) {
    // A limit of 1024 bytes splits the document into many ranges, so workers are busy when Close
    // comes.
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "1024");   // many small ranges
    // Threads already running before the viewer opens form the baseline.
    int before = threadCount();
    open();
    // Waits until the plug-in has asked for a range, so the transfer is under way.
    pump(10000, [&] { return testfiles::ReadFileBytes(m_log).find("request ") != std::string::npos; });
    m_viewer->Close();
    m_viewer.reset();
    m_module.reset();
    pump(200, [] { return false; });   // a close message posted by a worker finds no document
    EXPECT_LE(threadCount(), before + 1);   // Wine may keep one helper thread of its own
    // The transfer was cut short, so the whole document never arrived.
    EXPECT_FALSE(complete());
}

TEST_F(HostedDocumentTest, TheServersDocumentArrivesRangeByRange) {
    FakeDocServer server;
    std::string pdf = m_pdf;
    // Answers each range with the bytes from first to last inclusive, or with nothing once first
    // is past the end.
    server.SetHandler([pdf](const RecordedRequest& r) {
        // "5151;/PATH;FIRST-LAST;;;;;;"
        size_t a = r.text.find(';', 5), dash = r.text.find('-', a);
        // The search starts at 5 to pass the ';' after the request number, so a is the ';' after
        // the path. For "5151;/manuals\pump.pdf;0-1023;;;;;;" first is 0 and last 1023, so 1024
        // bytes go back.
        long first = atol(r.text.c_str() + a + 1), last = atol(r.text.c_str() + dash + 1);
        if (first >= long(pdf.size())) return ScriptedReply::Whole("");
        return ScriptedReply::Whole(pdf.substr(first, last - first + 1));
    });
    // Data source 0 reads from the server at this address and port.
    theApp.m_prefs.m_nDataSrc = 0;
    theApp.m_prefs.m_strServerIP = "127.0.0.1";
    theApp.m_prefs.m_strServerPort = server.PortText().c_str();
    theApp.m_prefs.m_nTimeout = 5000;
    open();
    pump(15000, [&] { return complete(); });
    EXPECT_NE(std::string::npos, testfiles::ReadFileBytes(m_log).find("complete " + std::to_string(m_pdf.size()) + " " + testfiles::Fnv1aHex(m_pdf) + " 40\n"));
    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_GT(requests.size(), 2u);
    EXPECT_EQ(0u, requests[0].text.find("5151;/"));
    // The first request is for the first kilobyte, bytes 0 to 1023.
    EXPECT_NE(std::string::npos, requests[0].text.find("manuals\\pump.pdf;0-1023;"));
}

// The document from the fake document server: each range as the document has it (and no hits),
// or what `instead` makes of the range ("first-last", or "hits" for the hit list) and its bytes
// when it gives a reply.
void serveFromServer(FakeDocServer& server, const std::string& pdf,
                     std::function<bool(const std::string&, const std::string&, ScriptedReply&)> instead) {
    server.SetHandler([pdf, instead](const RecordedRequest& r) {
        // Requests beginning with "5250;" are for the hit list; unless instead gives a reply, the
        // list comes back empty.
        if (r.text.compare(0, 5, "5250;") == 0) {
            ScriptedReply reply;
            if (instead && instead("hits", std::string(), reply)) return reply;
            return ScriptedReply::Whole("");
        }
        // "5151;/PATH;FIRST-LAST;;;;;;"
        size_t a = r.text.find(';', 5), dash = r.text.find('-', a);
        long first = atol(r.text.c_str() + a + 1), last = atol(r.text.c_str() + dash + 1);
        // Ranges that start past the end get no bytes; substr cuts a range that runs past the end.
        std::string bytes = first < long(pdf.size()) ? pdf.substr(first, last - first + 1) : std::string();
        ScriptedReply reply;
        // instead sees the range as text such as "0-1023" together with its bytes, and returns
        // true only when it has set the reply.
        if (instead && instead(std::to_string(first) + "-" + std::to_string(last), bytes, reply)) return reply;
        return ScriptedReply::Whole(bytes);
    });
    theApp.m_prefs.m_nDataSrc = 0;
    theApp.m_prefs.m_strServerIP = "127.0.0.1";
    theApp.m_prefs.m_strServerPort = server.PortText().c_str();
}

TEST_F(HostedDocumentTest, AServerDocumentThatCannotBeShownSaysWhyAndFails) {
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "16384");
    theApp.m_prefs.m_nTimeout = 5000;
    // The first kilobyte with a length that the plug-in cannot hold.
    std::string huge = m_pdf.substr(0, 1024);
    // Finds the "/L " entry in the first kilobyte, whose digits are then replaced with 2147483647.
    size_t hint = huge.find("/L ");
    ASSERT_NE(std::string::npos, hint);
    huge.replace(hint + 3, huge.find_first_not_of("0123456789", hint + 3) - hint - 3, "2147483647");
    // The replacement can change the length, so the kilobyte is cut back, or padded with zero
    // bytes, to exactly 1024.
    huge.resize(1024);
    const std::string kNotRead = "The document manuals\\pump.pdf could not be read: ";
    struct Case {
        const char* name;
        std::function<bool(const std::string&, const std::string&, ScriptedReply&)> instead;
        int opened;         // what Open returns
        std::string text;   // the one message
        bool told;          // the plug-in was told that the stream ended (it had taken it)
    };
    // In the first case the plug-in refuses the first kilobyte. In the second the server closes
    // after 100 bytes. In the third the first part after that kilobyte comes back empty. Only the
    // third had a stream the plug-in took, so only it ends with destroystream.
    const Case cases[] = {
        {"stream refused by the plug-in",
         [&](const std::string& range, const std::string&, ScriptedReply& reply) {
             if (range != "0-1023") return false;
             reply = ScriptedReply::Whole(huge);
             return true;
         },
         1, "The document viewer plug-in ran out of memory.", false},
        {"first kilobyte cut short",
         [](const std::string& range, const std::string& bytes, ScriptedReply& reply) {
             if (range != "0-1023") return false;
             reply = ScriptedReply::ClosedEarly(bytes, 100);
             return true;
         },
         0, kNotRead + "the document server ended the connection before its reply was complete.", false},
        {"first part of no bytes",
         [](const std::string& range, const std::string&, ScriptedReply& reply) {
             // The first part is the later request that also starts at 0.
             if (range == "0-1023" || range.compare(0, 2, "0-") != 0) return false;
             reply = ScriptedReply::Whole("");
             return true;
         },
         1, kNotRead + "none of the bytes asked for came.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocServer server;
        serveFromServer(server, m_pdf, c.instead);
        // Each case starts with an empty trace and no recorded messages.
        DeleteFileA(m_log.c_str());
        m_messages.clear();
        m_module.reset(new CPluginModule("manuals\\pump.pdf"));
        m_viewer.reset(m_module->CreateInstance(2));
        ASSERT_TRUE(m_viewer);
        // Open returns 0 only when the first kilobyte itself failed; in no case is the viewer
        // marked open.
        EXPECT_EQ(c.opened, m_viewer->Open(&m_doc, m_window));
        EXPECT_EQ(0, m_viewer->m_bOpenOk);
        ASSERT_EQ(1u, m_messages.size());
        EXPECT_EQ(c.text, std::string(m_messages[0].text));
        m_viewer->Close();
        m_viewer.reset();
        m_module.reset();
        std::string log = testfiles::ReadFileBytes(m_log);
        // No document bytes were written to the plug-in in any case.
        EXPECT_EQ(std::string::npos, log.find("\nwrite ")) << log;
        EXPECT_EQ(c.told, log.find("\ndestroystream ") != std::string::npos) << log;
    }
}

TEST_F(HostedDocumentTest, ClosingWhileAReplyIsNeverAnsweredAbandonsItAtOnceWithoutAWord) {
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "16384");
    // A two-minute timeout, so only Close can end the wait within the three seconds checked below.
    theApp.m_prefs.m_nTimeout = 120000;
    // What is accepted and never answered: every range the plug-in asks for after the first
    // part, or the hit list it asks for once it has the whole document.
    const struct {
        const char* name;
        const char* query;
        bool (*held)(const std::string& range);
    } cases[] = {
        {"a range", "", [](const std::string& range) { return range.compare(0, 2, "0-") != 0; }},
        {"the hit list", "pump", [](const std::string& range) { return range == "hits"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.m_strQuery = c.query;
        FakeDocServer server;
        // Counted atomically because the server answers on its own thread.
        std::atomic<int> held{0};
        serveFromServer(server, m_pdf, [&](const std::string& range, const std::string&, ScriptedReply& reply) {
            // Requests the case holds are never answered; everything else comes back as the
            // document has it.
            if (!c.held(range)) return false;
            ++held;
            reply = ScriptedReply::Never();
            return true;
        });
        m_messages.clear();
        open();
        EXPECT_EQ(1, m_viewer->m_bOpenOk);
        // Waits until a held request has come in.
        pump(15000, [&] { return held > 0; });
        ASSERT_GT(held, 0);
        pump(300, [] { return false; });   // the worker is waiting for the reply now
        DWORD start = GetTickCount();
        m_viewer->Close();
        m_viewer.reset();
        m_module.reset();
        // Close must abandon the pending reply rather than wait for it.
        EXPECT_LT(GetTickCount() - start, 3000u);
        EXPECT_TRUE(m_messages.empty()) << m_messages[0].text;
        // Nothing is left to close the document that is gone.
        MSG msg;
        // No WM_USER + 1 message is left in the queue for the closed document.
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    }
    // The query is cleared so later tests see none.
    theApp.m_strQuery.Empty();
}

TEST_F(HostedDocumentTest, PluginErrorsAreShownWithTheirMessages) {
    // An entry that fails makes no module and shows nothing; the next document tries again.
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_FAIL", "initialize=8");
    EXPECT_EQ(nullptr, theApp.GetPluginModule("manuals\\pump.pdf"));
    EXPECT_TRUE(m_messages.empty());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_FAIL", "setwindow=2,shutdown=5");
    // With setwindow and shutdown set to fail, initialization succeeds and the module is made.
    CPluginModule* pModule = theApp.GetPluginModule("manuals\\pump.pdf");
    ASSERT_TRUE(pModule);
    EXPECT_EQ(pModule, theApp.GetPluginModule("other.txt"));   // one module, whatever the extension
    std::unique_ptr<CViewer> viewer(pModule->CreateInstance(2));
    // Open fails at setwindow, and that failure's message is shown.
    viewer->Open(&m_doc, m_window);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_STREQ("The document viewer plug-in was given an instance it does not know.", m_messages[0].text);
    viewer->Close();
    viewer.reset();
    m_messages.clear();
    // Dropping the application's module shuts the plug-in down, and the shutdown failure gives the
    // one message.
    theApp.m_pPluginModule.reset();
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_STREQ("The document viewer plug-in ran out of memory.", m_messages[0].text);

    // No library for the extension: its message names the plug-in folder.
    m_messages.clear();
    // The module was reset above, so this lookup goes by extension again and finds no library.
    EXPECT_EQ(nullptr, theApp.GetPluginModule("manuals\\pump.doc"));
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ((UINT)IDS_PLUGIN_NOT_FOUND, m_messages[0].id);
}

} // namespace
