/*
 * Drives the Tessarin application object and its helpers through Google Test on Windows. It covers
 * the viewer's open-document limit in the registry, viewer processes kept and ended, thread
 * messages that close documents, refused login fields, resource library versions under failing
 * allocations, purging of the cache folder and its record of copies, plugins, OLE, help
 * registration, viewer automation and the main window. Most tests build a TestApp and redirect
 * HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE to keys under HKEY_CURRENT_USER through OwnRoots.
 * Message boxes are recorded through fw::SetMessageBoxHook, which each test that sets it sets back
 * to null at its end.
 */
#include "TestFiles.h"
#include <gtest/gtest.h>
#include "AllocationFault.h"
#include "CacheCopies.h"
#include "CacheRecordHolder.h"
#include "ResourceLibraryList.h"
#include "TessarinApp.h"
#include "TessBrowserDoc.h"
#include "AcroApp.h"
#include "fwcom.h"
#include "fwsocket.h"
#include "MainFrm.h"
#include "ChildFrm.h"
#include "SplashWindow.h"
#include "TessarinDoc.h"
#include "TessarinView.h"
#include "FormViewChildFrame.h"
#include "TessBrowserView.h"
#include "resource.h"
#include "../../platform/viewer/include/viewerauto.h"
#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace {

// Folder of this test program's parent, plus "bin\\": the module path loses its file name and then
// one folder, so "C:\\x\\tests\\app_tests.exe" gives "C:\\x\\bin\\".
std::string binFolder() {
    char path[MAX_PATH];
    // The path is cut at MAX_PATH characters; a longer module path would give a wrong folder.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.rfind('\\'));
    return p.substr(0, p.rfind('\\')) + "\\bin\\";
}

// The application under test, built through the NoStartMutex constructor of CTessarinApp; the
// tests make one or more of these in turn, often one per case.
class TestApp : public CTessarinApp {
public:
    // The empty tag object selects the constructor; nothing else differs from CTessarinApp.
    TestApp() : CTessarinApp(NoStartMutex{}) {}
};

// Where the program keeps the viewer's own limit while it has it changed.
const char kRestoreKey[] = "Software\\Kelvaro Works\\Tessarin\\Restore";

// Deletes the viewer's key and the pending restore value both when made and when destroyed, so
// each case starts with neither and leaves neither for the next.
struct ViewerKey {
    ViewerKey() { clear(); }
    ~ViewerKey() { clear(); }
    // Both deletions report nothing; a key or value that is already missing is simply left
    // missing.
    static void clear() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kAcrobatViewerKey);
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kRestoreKey, "MaxOpenDocuments");
    }
    // Creates or opens the viewer's key; the caller closes the handle it returns, which stays
    // nullptr when the key cannot be made.
    HKEY create() {
        HKEY h = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, kAcrobatViewerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        return h;
    }
    // The value's type and bytes, or type REG_NONE when it is missing.
    static std::pair<DWORD, std::vector<BYTE>> read() {
        BYTE buf[64];
        DWORD type = REG_NONE, size = sizeof buf;
        // RRF_RT_ANY takes any type; any failure, such as a missing value or one over the 64-byte
        // buffer, reads as REG_NONE with no bytes.
        if (RegGetValueA(HKEY_CURRENT_USER, kAcrobatViewerKey, "MaxOpenDocuments", RRF_RT_ANY, &type, buf, &size) != 0)
            return {REG_NONE, {}};
        return {type, std::vector<BYTE>(buf, buf + size)};
    }
    // The four bytes of v in memory order, so on Windows dword(10) is {10, 0, 0, 0}, the form a
    // REG_DWORD is stored and read in.
    static std::vector<BYTE> dword(DWORD v) { return std::vector<BYTE>((BYTE*)&v, (BYTE*)&v + 4); }
};

// Each case writes the viewer's value, limits it as a start does, reads it, then restores twice
// and reads again.
TEST(AppStartup, MaxOpenDocumentsIsLimitedWhileRunningAndRestoredOnlyWhenItWasANumberOrMissing) {
    // whileRunning empty means the value must be missing while running; typeAfter REG_NONE with
    // after empty means it must still be missing after the restores.
    struct Case {
        const char* name;
        bool key;
        DWORD type;          // REG_NONE: no value
        std::vector<BYTE> stored;
        std::vector<BYTE> whileRunning;
        std::vector<BYTE> after;   // empty with REG_NONE: still missing
        DWORD typeAfter;
    };
    // "12" with its terminating zero as REG_SZ, and eight bytes as REG_BINARY: neither is a
    // four-byte number, and the cases expect both left alone at every step.
    std::vector<BYTE> str{'1', '2', 0};
    std::vector<BYTE> qword{1, 0, 0, 0, 0, 0, 0, 0};
    // A missing value becomes 10 while running and 20 after; a stored 7 becomes 10 and then 7
    // again; without the key nothing is created.
    const Case cases[] = {
        {"no key", false, REG_NONE, {}, {}, {}, REG_NONE},
        {"no value", true, REG_NONE, {}, ViewerKey::dword(10), ViewerKey::dword(20), REG_DWORD},
        {"a number", true, REG_DWORD, ViewerKey::dword(7), ViewerKey::dword(10), ViewerKey::dword(7), REG_DWORD},
        {"a string", true, REG_SZ, str, str, str, REG_SZ},
        {"eight bytes", true, REG_BINARY, qword, qword, qword, REG_BINARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop so each case's key and restore value are cleared before it and
        // after it.
        ViewerKey key;
        if (c.key) {
            HKEY h = key.create();
            // Only cases with a type write the value; "no value" makes the key alone.
            if (c.type != REG_NONE) RegSetValueExA(h, "MaxOpenDocuments", 0, c.type, c.stored.data(), (DWORD)c.stored.size());
            RegCloseKey(h);
        }
        // A fresh application per case, so nothing it keeps from one case's limiting reaches the
        // next.
        TestApp app;
        app.LimitAcrobatDocuments();
        auto running = ViewerKey::read();
        // running.first is checked only for the missing case; otherwise the bytes alone are
        // compared.
        if (c.whileRunning.empty()) EXPECT_EQ(REG_NONE, running.first);
        else EXPECT_EQ(c.whileRunning, running.second);
        // The second restore right after must leave the result of the first: nothing is put back
        // twice.
        app.RestoreAcrobatDocuments();
        app.RestoreAcrobatDocuments();   // once only
        auto after = ViewerKey::read();
        // Type and bytes are both compared, so a restored number that came back as another type
        // would fail.
        EXPECT_EQ(c.typeAfter, after.first);
        EXPECT_EQ(c.after, after.second);
    }
}

// A run that limits the value and ends without restoring must leave enough behind for the next run
// to put the old value back, unless the value was changed meanwhile.
TEST(AppStartup, TheViewersLimitLeftByARunThatNeverShutDownIsPutBackByTheNextRun) {
    struct Case {
        const char* name;
        std::vector<BYTE> before;        // the viewer's value before the first run (empty: none)
        std::vector<BYTE> meanwhile;     // set between the runs (empty: left as the killed run left it)
        std::vector<BYTE> after;         // after the second run's shut-down
    };
    const Case cases[] = {
        {"a number", ViewerKey::dword(25), {}, ViewerKey::dword(25)},
        {"no value", {}, {}, ViewerKey::dword(20)},
        {"changed by the user meanwhile", ViewerKey::dword(25), ViewerKey::dword(15), ViewerKey::dword(15)},
    };
    // Each case starts from a cleared key through ViewerKey and ends with it cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerKey key;
        HKEY h = key.create();
        // Four bytes are written as REG_DWORD from the case's vector, which dword() makes exactly
        // four long.
        if (!c.before.empty()) RegSetValueExA(h, "MaxOpenDocuments", 0, REG_DWORD, c.before.data(), 4);
        {
            TestApp killed;   // limits, and never restores
            killed.LimitAcrobatDocuments();
            // Setting the saved limit to -1 is what keeps this instance from putting the value
            // back when it is destroyed at the closing brace, as the check below of the still
            // limited value shows.
            killed.m_nSavedMaxOpenDocuments = -1;
        }
        // After the killed run the viewer's value is still the limit of 10.
        EXPECT_EQ(ViewerKey::dword(10), ViewerKey::read().second);
        // The user's change lands on the key handle held since before the first run.
        if (!c.meanwhile.empty()) RegSetValueExA(h, "MaxOpenDocuments", 0, REG_DWORD, c.meanwhile.data(), 4);
        RegCloseKey(h);
        // The second run's limiting must find the earlier run's pending value and keep the
        // original as what to restore, rather than saving the current 10.
        TestApp next;
        next.LimitAcrobatDocuments();
        // The limit is still 10 while the second run goes on, whatever was stored meanwhile.
        EXPECT_EQ(ViewerKey::dword(10), ViewerKey::read().second);
        next.RestoreAcrobatDocuments();
        // 25 comes back in "a number", 20 where there was no value, and in "changed by the user
        // meanwhile" the user's 15 is kept rather than the 25 of before.
        EXPECT_EQ(c.after, ViewerKey::read().second);
        // Put back: nothing is left for a later run to restore.
        DWORD pending = 0, size = sizeof pending;
        // RegGetValueA must fail, meaning the pending value under kRestoreKey is gone once
        // restored.
        EXPECT_NE(0, RegGetValueA(HKEY_CURRENT_USER, kRestoreKey, "MaxOpenDocuments", RRF_RT_ANY, nullptr, &pending, &size));
    }
}

// A process of the given program that runs until it is ended.
struct ChildProcess {
    // Zeroed so that a failed CreateProcessA leaves hProcess null and the destructor does nothing.
    PROCESS_INFORMATION pi{};
    // Failure is not reported here; callers check pi.hProcess.
    explicit ChildProcess(const std::string& exe, const std::string& arguments = "") {
        STARTUPINFOA si{sizeof si};
        // The program path is quoted as the first word so that paths with spaces, such as the temp
        // copy's, stay one argument.
        std::string cmd = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
        // The command line goes in as a writable buffer, &cmd[0], since CreateProcessA may write
        // into it; handles are not inherited.
        CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    }
    // Ends the process with code 0 if it still runs, waits at most five seconds for it and closes
    // both handles.
    ~ChildProcess() {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    // Gives STILL_ACTIVE while the process runs, and 0 when the call fails.
    DWORD exitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
};

// The same program is started from its own path and from a copy under another name, so only the
// image path tells the two processes apart.
TEST(AppShutdown, OnlyProcessesOfTheViewerProgramAreKeptOnceAndEndedWithTheExitCode) {
    // The program sits in a tools folder beside the bin folder that binFolder() gives.
    std::string keeper = binFolder() + "..\\tools\\desktopkeeper.exe";
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // A copy in the temp folder, so deleting it afterwards cannot touch the original.
    std::string other = std::string(tmp) + "tess app tests other.exe";
    // FALSE overwrites a copy left by an earlier run.
    ASSERT_TRUE(CopyFileA(keeper.c_str(), other.c_str(), FALSE));
    {
        // Both children end when this block closes, before the copy is deleted below; a running
        // copy could not be deleted.
        ChildProcess viewer(keeper), stranger(other);
        ASSERT_TRUE(viewer.pi.hProcess && stranger.pi.hProcess);
        TestApp app;
        // The helper path is what AddViewerProcess compares a process's program with.
        app.m_prefs.m_strHelperName = keeper.c_str();
        // A process of another program file is refused.
        EXPECT_FALSE(app.AddViewerProcess(stranger.pi.dwProcessId));
        EXPECT_TRUE(app.AddViewerProcess(viewer.pi.dwProcessId));
        // The same process again is refused, and the count below stays 1.
        EXPECT_FALSE(app.AddViewerProcess(viewer.pi.dwProcessId));
        EXPECT_EQ(1, app.m_viewerProcesses.GetCount());
        // Shutting down ends each kept viewer process with a set exit code.
        app.ExitInstance();
        // The kept process must have ended with the exit code that ExitInstance gives it.
        EXPECT_EQ(0xFAFBFCFDu, viewer.exitCode());
        // The refused process is still running, so ExitInstance ended only what it kept.
        EXPECT_EQ((DWORD)STILL_ACTIVE, stranger.exitCode());
    }
    // Runs after both ChildProcess destructors have ended the processes.
    DeleteFileA(other.c_str());
}

// A WM_USER + 1 thread message carries a document pointer in WPARAM; the application closes that
// document only when it is one of the documents still open.
TEST(AppServices, ThreadMessageClosesOnlyADocumentThatIsStillOpen) {
    TestApp app;
    // A template with no frame or view classes, enough to hold a document without windows.
    auto* pTemplate = new CMultiDocTemplate(1, RUNTIME_CLASS(CTessBrowserDoc), nullptr, nullptr);
    app.AddDocTemplate(pTemplate);
    CDocument* pDoc = pTemplate->CreateNewDocument();
    ASSERT_TRUE(pDoc);
    // Takes every queued message of this thread; what PreTranslateMessage does not claim is
    // dispatched.
    auto pump = [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!app.PreTranslateMessage(&msg)) DispatchMessageA(&msg);
    };
    // The address of a local int, a pointer that is no document at all.
    int stranger = 0;
    // A thread message has no window, so only PreTranslateMessage in the pump can act on it.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(&stranger), 0);
    pump();
    // The document is still listed after the foreign pointer.
    EXPECT_EQ(pTemplate->GetFirstDocPosition() != nullptr, true);
    // The real document's pointer now, which closes it.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(pDoc), 0);
    pump();
    // The template lists no document any more.
    EXPECT_EQ(nullptr, pTemplate->GetFirstDocPosition());
    // The same pointer again, now stale: nothing happens.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(pDoc), 0);
    // The test expects nothing to happen here, so the pointer must be matched against the open
    // documents rather than used.
    pump();
}

// LPARAM carries a string id of the reason; the reason is shown naming the document's path, but
// only after the document has been closed.
TEST(AppServices, AReasonForClosingIsToldOnceTheDocumentIsClosed) {
    TestApp app;
    auto* pTemplate = new CMultiDocTemplate(1, RUNTIME_CLASS(CTessarinDoc), nullptr, nullptr);
    app.AddDocTemplate(pTemplate);
    auto* pDoc = static_cast<CTessarinDoc*>(pTemplate->CreateNewDocument());
    ASSERT_TRUE(pDoc);
    // The path appears in the message text expected below.
    pDoc->m_strPath = "manuals/docs/doc1.pdf";
    auto pump = [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!app.PreTranslateMessage(&msg)) DispatchMessageA(&msg);
    };
    // While the box is up its message loop runs: a second worker's message for the same
    // document comes then, and must find it closed already.
    std::vector<std::string> shown;
    // Set inside the hook to whether the template still lists a document when the box appears.
    bool open = true;
    // The hook posts a second close for the same document with another reason and pumps it while
    // the first box is up.
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) {
        shown.push_back(std::string(c.text));
        // Read before the second message is pumped, so it shows the state when the first box went
        // up.
        open = pTemplate->GetFirstDocPosition() != nullptr;
        // The timeout reason for the already closed document must show no box of its own.
        PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(pDoc), IDS_REQFAIL_TIMEOUT);
        pump();
        return IDOK;
    });
    // The connection-cut reason starts it all.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, reinterpret_cast<WPARAM>(pDoc), IDS_REQFAIL_CUT);
    pump();
    fw::SetMessageBoxHook(nullptr);
    // The document is gone after both messages.
    EXPECT_EQ(nullptr, pTemplate->GetFirstDocPosition());
    // The document was closed before its reason was shown.
    EXPECT_FALSE(open);
    // Exactly one box, the cut reason's, with the document's path in it.
    EXPECT_EQ(std::vector<std::string>{"The document manuals/docs/doc1.pdf could not be read: the document server ended the "
                                       "connection before its reply was complete."},
              shown);
}

// A login field is refused when it holds the separator ';' or a control character; spaces and an
// empty field pass.
TEST(AppServices, LoginFieldsWithTheSeparatorOrControlCharactersAreRefusedUnsent) {
    // Control characters tested are tab, newline and DEL (0x7f); "p4ss word" shows that a space is
    // allowed.
    const struct { const char* text; bool safe; } cases[] = {
        {"alice", true}, {"p4ss word", true}, {"", true}, {"a;b", false}, {";", false},
        {"tab\there", false}, {"line\nbreak", false}, {"del\x7f", false}};
    // The text is streamed with a failure so the case can be told.
    for (const auto& c : cases) EXPECT_EQ(c.safe, IsSafeRequestField(c.text)) << c.text;
    TestApp app;
    app.m_prefs.m_nDataSrc = -1;   // no transport at all: a refusal must come before any request
    // The user name with ';' is refused before any transport is looked at; CheckLogin gives 0.
    EXPECT_EQ(0, app.CheckLogin("alice;5204", "pw"));
    // A password ending in CR LF is refused the same way.
    EXPECT_EQ(0, app.CheckLogin("alice", "pw\r\n"));
}

// A local listener on a port of the system's choosing shows whether CheckLogin connects at all:
// refused fields must not connect, plain fields must.
TEST(AppServices, ARefusedLogInFieldReachesNoServerWhileAPlainOneDoes) {
    ASSERT_TRUE(AfxSocketInit());
    // The zeroed sockaddr below has port 0, so bind takes any free port, and getsockname reads
    // back which.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound to loopback only, so nothing outside the machine can connect.
    ASSERT_EQ(0, bind(listener, (sockaddr*)&addr, sizeof addr));
    ASSERT_EQ(0, listen(listener, 4));
    int len = sizeof addr;
    // addr now holds the port the system chose, used for the server port preference.
    getsockname(listener, (sockaddr*)&addr, &len);
    // True when a connection waits to be accepted within 200 ms; the listener never accepts, so
    // one connect leaves it pending from then on.
    auto pending = [&] {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(listener, &set);
        // {0, 200000} is zero seconds and 200000 microseconds.
        timeval tv{0, 200000};
        return select(0, &set, nullptr, nullptr, &tv) == 1;
    };
    std::vector<fw::MessageBoxCall> shown;
    // Answers each box as an unattended run would, from the box's flags, and records it.
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return fw::DefaultUnattendedAnswer(c.flags); });
    {
        TestApp app;
        // Data source 0, with the server's address and port set just after.
        app.m_prefs.m_nDataSrc = 0;
        app.m_prefs.m_strServerIP = "127.0.0.1";
        app.m_prefs.m_strServerPort.Format("%u", ntohs(addr.sin_port));
        // Short enough that the unanswered login below gives up within the test.
        app.m_prefs.m_nTimeout = 300;
        // Both refused fields return 0 before any connection is made.
        EXPECT_EQ(0, app.CheckLogin("alice;5204", "pw"));
        EXPECT_EQ(0, app.CheckLogin("alice", "p\tw"));
        // No connection has come in after the two refused logins.
        EXPECT_FALSE(pending());
        EXPECT_EQ(CTessarinApp::kLoginNotChecked, app.CheckLogin("alice", "pw"));   // sent, but nobody answers
        // The plain login's connection is waiting at the listener.
        EXPECT_TRUE(pending());
    }
    fw::SetMessageBoxHook(nullptr);
    closesocket(listener);
}

// VersionsFit takes a library version and a required one; GetLibraryLanguage and GetFileVersion
// read the version resource of a file in the bin folder.
TEST(ResourceLibraries, VersionsFitAsDecimalNumbersAndOnlyOurLibrariesCount) {
    // "4.4.1" fits both "4.4.2" and "4.4", but not "4.5" nor an empty requirement.
    EXPECT_TRUE(CResourceLibraryList::VersionsFit("4.4.1", "4.4.2"));
    EXPECT_TRUE(CResourceLibraryList::VersionsFit("4.4.1", "4.4"));
    EXPECT_FALSE(CResourceLibraryList::VersionsFit("4.4.1", "4.5"));
    EXPECT_FALSE(CResourceLibraryList::VersionsFit("4.4.1", ""));
    EXPECT_EQ(CString("English"), CResourceLibraryList::GetLibraryLanguage((binFolder() + "TessEnu.dll").c_str()));
    // CSH.dll gives an empty language: it is not one of the program's language libraries.
    EXPECT_EQ(CString(""), CResourceLibraryList::GetLibraryLanguage((binFolder() + "CSH.dll").c_str()));
    // The English library's file version as the resource libraries are checked against.
    EXPECT_EQ(CString("4.4.1"), CResourceLibraryList::GetFileVersion((binFolder() + "TessEnu.dll").c_str()));
}

// First counts the allocations a version reading makes, then fails each of them in turn.
TEST(ResourceLibraries, NoMemoryForALibrarysVersionBlockIsMessage6002AndTheLibraryIsNotTaken) {
    std::string lib = binFolder() + "TessEnu.dll";
    // Watch(0) counts without failing any allocation.
    allocfault::Watch(0);
    CString version = CResourceLibraryList::GetFileVersion(lib.c_str());
    // Stop ends the watch and gives how many allocations were made.
    long allocations = allocfault::Stop();
    ASSERT_EQ(CString("4.4.1"), version);
    // With no allocations the loop would test nothing, so the test stops here.
    ASSERT_GT(allocations, 0);
    std::vector<fw::MessageBoxCall> shown;
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    TestApp app;
    // The language setting used by the version check's message.
    app.m_prefs.m_strLanguage = "English";
    // Each allocation of the reading in turn fails: the reading raises message 6002, and the
    // version check shows it and does not take the library.
    for (long failing = 1; failing <= allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        // Watch(n) makes the n-th allocation from now fail; failing runs from 1 up to the count
        // found above.
        allocfault::Watch(failing);
        CString raised;
        try {
            // The reading throws a CString with the message text rather than returning an empty
            // version.
            CResourceLibraryList::GetFileVersion(lib.c_str());
        } catch (const CString& message) {
            raised = message;
        }
        allocfault::Stop();
        // Every failing allocation gives the same message; a case that threw nothing leaves raised
        // empty and fails here.
        EXPECT_EQ(CString("Insufficient memory available to complete operation."), raised);

        shown.clear();
        // The same failure again, now inside CheckVersion, which must catch it.
        allocfault::Watch(failing);
        // "4.4" would fit "4.4.1", so 0 here comes from the failed reading alone.
        int fits = CResourceLibraryList::CheckVersion("Build 9", "4.4", lib.c_str());
        allocfault::Stop();
        EXPECT_EQ(0, fits);
        ASSERT_EQ(1u, shown.size());
        // The box carries message id 6002 and the stop icon.
        EXPECT_EQ(6002u, shown[0].id);
        EXPECT_EQ(CString("Insufficient memory available to complete operation."), shown[0].text);
        EXPECT_TRUE(shown[0].flags & MB_ICONSTOP);
    }
    fw::SetMessageBoxHook(nullptr);
}

// The catalogue's constructor reads each library's language; a failed allocation there must show
// at most one box and throw nothing.
TEST(ResourceLibraries, NoMemoryWhileTheCatalogueReadsALibrarysLanguageIsMessage6002AndTheCatalogueKeepsWhatItHas) {
    // Counts the allocations of building and destroying one catalogue.
    allocfault::Watch(0);
    { CResourceLibraryList catalogue; }
    // The count includes the destructor's allocations, if any, since Stop comes after the block.
    long allocations = allocfault::Stop();
    ASSERT_GT(allocations, 0);
    std::vector<fw::MessageBoxCall> shown;
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    TestApp app;
    for (long failing = 1; failing <= allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        shown.clear();
        // Set when any exception leaves the catalogue's construction, lookup or destruction.
        bool escaped = false;
        allocfault::Watch(failing);
        try {
            // Built, looked up and destroyed within the watch, so the failing allocation falls
            // somewhere in that span.
            CResourceLibraryList catalogue;
            CString file;
            // Either the library is in the catalogue or the lack of memory was said.
            EXPECT_TRUE(catalogue.Lookup("English", file) || !shown.empty());
        } catch (...) {
            escaped = true;
        }
        allocfault::Stop();
        // Nothing may escape the catalogue.
        EXPECT_FALSE(escaped);
        for (const fw::MessageBoxCall& c : shown)
            EXPECT_EQ(CString("Insufficient memory available to complete operation."), c.text);
        // At most one box per failing allocation.
        EXPECT_LE(shown.size(), 1u);
    }
    fw::SetMessageBoxHook(nullptr);
}

// A library that does not fit gives the message from the program's own texts, in French when the
// setting says French in any case of letters, otherwise in English.
TEST(ResourceLibraries, VersionMismatchNamesTheVersionsTheLibraryAndTheLanguageSettingInEveryLanguage) {
    std::vector<fw::MessageBoxCall> shown;
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    TestApp app;
    std::string lib = binFolder() + "TessEnu.dll";
    // A printf format: the library path is joined in now, and "%s" is filled with the language
    // below exactly as set.
    const std::string english = "Tessarin version Build 9 requires resource DLL version 5.0 (not version 4.4.1).\nThe resource "
                                "library \"" + lib + "\" of the Language setting \"%s\" does not fit this program.\n";
    // A library that does not fit cannot give the text: French has the program's own, every other
    // language the English one.
    const struct {
        // The language as set, with the message id and the text the box must begin with.
        const char* language;
        UINT id;
        std::string start;
    } cases[] = {
        {"english", IDS_RESLIB_VERSION_ENGLISH, english},
        {"Italian", IDS_RESLIB_VERSION_ENGLISH, english},
        {"German", IDS_RESLIB_VERSION_ENGLISH, english},
        {"FRENCH", IDS_RESLIB_VERSION_FRENCH,
         "La version Build 9 de Tessarin exige la version 5.0 de la DLL de ressources (et non la version 4.4.1).\nLa "
         "biblioth\350que de ressources \"" + lib + "\" du r\351glage Language \"%s\" ne convient pas \340 ce programme.\n"},
    };
    // One app and one hook serve every case; shown is cleared at the start of each.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        shown.clear();
        // The setting is read by CheckVersion through the application object.
        app.m_prefs.m_strLanguage = c.language;
        // "5.0" does not fit "4.4.1", so 0 and one box.
        EXPECT_EQ(0, CResourceLibraryList::CheckVersion("Build 9", "5.0", lib.c_str()));
        ASSERT_EQ(1u, shown.size());
        CString start;
        // Fills "%s" with the language as given, so "english" stays lower case in the expected
        // text.
        start.Format(c.start.c_str(), c.language);
        EXPECT_EQ(c.id, shown[0].id);
        // Only the start is compared; the text goes on after it.
        EXPECT_EQ(start, shown[0].text.Left(start.GetLength()));
        // The text also has to contain this name somewhere after the start.
        EXPECT_NE(-1, shown[0].text.Find("Kelvaro Works"));
        EXPECT_TRUE(shown[0].flags & MB_ICONSTOP);
    }
    shown.clear();
    // A fitting requirement gives 1 and no box at all.
    EXPECT_EQ(1, CResourceLibraryList::CheckVersion("Build 9", "4.4", lib.c_str()));
    EXPECT_TRUE(shown.empty());
    fw::SetMessageBoxHook(nullptr);
}

// A folder in the temp path, made if missing; the name is joined without a trailing backslash.
std::string tempFolder(const char* name) {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string dir = std::string(tmp) + name;
    // Fails harmlessly when the folder exists already, so an earlier run's folder is reused as it
    // is.
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Binary mode, so "\r\n" in text reaches the file unchanged.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// True for files and folders alike.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Points this process's HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE at keys of the test's own.
class OwnRoots {
public:
    // Both keys live under HKEY_CURRENT_USER and are made if missing.
    OwnRoots() {
        RegCreateKeyExA(HKEY_CURRENT_USER, "software\\Tessarin App Tests Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_classes, nullptr);
        RegCreateKeyExA(HKEY_CURRENT_USER, "software\\Tessarin App Tests Machine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_machine, nullptr);
        // From here on, in this process only, the predefined keys open the test's keys instead.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, m_classes);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_machine);
    }
    // The overrides are lifted before the keys are closed and their trees deleted.
    ~OwnRoots() {
        // A null key gives back the real predefined key.
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(m_classes);
        RegCloseKey(m_machine);
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin App Tests Classes");
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin App Tests Machine");
    }
    // Any root other than HKEY_CLASSES_ROOT goes to the machine key; the size counts the
    // terminating zero.
    void set(HKEY root, const char* key, const char* name, const std::string& value) {
        RegSetKeyValueA(root == HKEY_CLASSES_ROOT ? m_classes : m_machine, key, name, REG_SZ, value.c_str(), (DWORD)value.size() + 1);
    }
    // Creates an empty key below the machine key only.
    void create(const char* key) {
        HKEY h;
        RegCreateKeyExA(m_machine, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        RegCloseKey(h);
    }
    // A REG_SZ below the machine key, or an empty string when it is missing, of another type or
    // over 512 bytes.
    std::string get(const char* key, const char* name) {
        char buf[512];
        DWORD size = sizeof buf;
        // RegGetValueA gives nonzero on failure, which the test treats as no value.
        if (RegGetValueA(m_machine, key, name, RRF_RT_REG_SZ, nullptr, buf, &size)) return std::string();
        return buf;
    }

private:
    HKEY m_classes = nullptr;
    HKEY m_machine = nullptr;
};

// Without a record of copies, the purge deletes the files at the top of the cache folder, except
// names starting with a dot, and leaves subfolders with their contents.
TEST(AppStartup, CachePurgeKeepsSubfoldersAndNamesBeginningWithADot) {
    OwnRoots roots;
    std::string cache = tempFolder("tess app tests cache");
    CreateDirectoryA((cache + "\\sub").c_str(), nullptr);
    // Two top-level files, a dot-file and one in a subfolder.
    for (const char* f : {"\\a.pdf", "\\b.tmp", "\\.keep", "\\sub\\c.pdf"}) writeFile(cache + f, "x");
    // The Cache value in the machine key, at the path the application reads once its registry key
    // is set below.
    roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "Cache", cache);
    TestApp app;
    // Sets the registry key under which PurgeCache looks up the Cache value.
    app.SetRegistryKey("Tessarin App Tests");
    app.PurgeCache();
    // Both top-level files go, whatever their extension.
    EXPECT_FALSE(exists(cache + "\\a.pdf"));
    EXPECT_FALSE(exists(cache + "\\b.tmp"));
    // The dot-file and the subfolder's file stay.
    EXPECT_TRUE(exists(cache + "\\.keep"));
    EXPECT_TRUE(exists(cache + "\\sub\\c.pdf"));
    testfiles::RemoveTree(cache);
}

// With a record present, only recorded paths inside the cache folder are deleted; hand-made lines
// leading out, naming folders or devices are dropped without being acted on.
TEST(AppStartup, CachePurgeDeletesTheCopiesAnEarlierRunRecordedAndNothingElse) {
    OwnRoots roots;
    const std::string base = tempFolder("tess app tests copies");
    const std::string cache = base + "\\cache";
    CreateDirectoryA(cache.c_str(), nullptr);
    // alpha, alpha\\docs and beta inside the cache folder.
    for (const char* d : {"\\alpha", "\\alpha\\docs", "\\beta"}) CreateDirectoryA((cache + d).c_str(), nullptr);
    // What a killed run left: a copy and a partial temporary file, both recorded; beside them files
    // that are not the program's, and a record line that leads out of the cache folder.
    struct File {
        const char* path;      // below the base folder
        bool recorded;
        bool survives;
    };
    // The three recorded files go; the unrecorded ones, inside the folder or beside it, stay.
    const File files[] = {
        {"\\cache\\alpha\\docs\\manual.pdf", true, false},
        {"\\cache\\alpha\\docs\\tes1A2B.tmp", true, false},
        {"\\cache\\beta\\guide.pdf", true, false},
        {"\\cache\\alpha\\docs\\mine.pdf", false, true},
        {"\\cache\\beta\\tes0001.tmp", false, true},
        {"\\outside.pdf", false, true},
    };
    // Every file gets 131072 bytes of content, recorded or not.
    for (const File& f : files) {
        // Recording comes after writing, so each recorded path exists when recorded.
        writeFile(base + f.path, std::string(131072, 'x'));
        // Each record call of a path below the folder must succeed.
        if (f.recorded) ASSERT_TRUE(RecordCacheCopy(cache.c_str(), (base + f.path).c_str()));
    }
    // Only paths below the folder are recorded at all.
    EXPECT_FALSE(RecordCacheCopy(cache.c_str(), (base + "\\outside.pdf").c_str()));
    // A path that starts in the folder but climbs out with ".." is refused too.
    EXPECT_FALSE(RecordCacheCopy(cache.c_str(), (cache + "\\..\\outside.pdf").c_str()));
    // A record changed by hand: lines leading out of the folder, or naming a folder, are not followed.
    {
        // Appended, so the lines recorded above stay first.
        std::ofstream record(cache + "\\" + kCacheRecordName, std::ios::binary | std::ios::app);
        // A relative climb, the absolute outside path, a nested climb, and two folder names with
        // and without a trailing backslash.
        record << "..\\outside.pdf\r\n" << base << "\\outside.pdf\r\nalpha\\..\\..\\outside.pdf\r\nalpha\r\nbeta\\\r\n";
        // Names of devices, which no file can have: dropped too, not kept for ever.
        record << "CON\r\nalpha\\NUL.pdf\r\ncom1\r\nLPT2.tmp\r\n";
    }

    // The purge reads the cache folder from the Cache value.
    roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "Cache", cache);
    TestApp app;
    app.SetRegistryKey("Tessarin App Tests");
    app.PurgeCache();
    // survives is exact: recorded ones gone, the rest kept.
    for (const File& f : files) EXPECT_EQ(f.survives, exists(base + f.path)) << f.path;
    // Deleting recorded files leaves their folders in place.
    EXPECT_TRUE(exists(cache + "\\alpha\\docs"));
    // Nothing of the record is left to act on.
    EXPECT_FALSE(exists(cache + "\\" + kCacheRecordName));

    // A copy of this run still open (a viewer reads it) cannot go: it is tried again next time.
    ASSERT_TRUE(RecordCacheCopy(cache.c_str(), (cache + "\\beta\\guide.pdf").c_str()));
    // The file is written again after recording, the one deleted above.
    writeFile(cache + "\\beta\\guide.pdf", "x");
    // Sharing only reading, so deleting the file fails while this handle is open.
    HANDLE open = CreateFileA((cache + "\\beta\\guide.pdf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The purge cannot delete the open file, and its line has to be kept.
    app.PurgeCache();
    EXPECT_TRUE(exists(cache + "\\beta\\guide.pdf"));
    CloseHandle(open);
    // With the handle closed, the next purge deletes it and, having no line left, the record too.
    app.PurgeCache();
    EXPECT_FALSE(exists(cache + "\\beta\\guide.pdf"));
    // No record is left once its last line goes.
    EXPECT_FALSE(exists(cache + "\\" + kCacheRecordName));

    // What a rewrite of the record that was cut short left under its new form's name goes with
    // the next change of the record, also when that change leaves no line.
    const std::string fresh = cache + "\\" + kCacheRecordName + ".new";
    // Each pass starts with a leftover ".new" file and one recorded line; false forgets the line,
    // true purges.
    for (bool purged : {false, true}) {
        SCOPED_TRACE(purged ? "the start's purge" : "the last line forgotten");
        // A stale new-form file whose content is a line already.
        writeFile(fresh, "beta\\guide.pdf\r\n");
        // Recording here is the change that must deal with the leftover as well.
        ASSERT_TRUE(RecordCacheCopy(cache.c_str(), (cache + "\\beta\\guide.pdf").c_str()));
        // Either way the record ends with no line, and neither file may remain.
        if (purged) app.PurgeCache();
        else ForgetCacheCopy(cache.c_str(), (cache + "\\beta\\guide.pdf").c_str());
        // The leftover goes with the change that empties the record.
        EXPECT_FALSE(exists(fresh));
        EXPECT_FALSE(exists(cache + "\\" + kCacheRecordName));
    }
    testfiles::RemoveTree(base);
}

// Links made from the Unix side, where Wine shows a link to a file as a plain file, opens its
// target through it and deletes its target when asked to delete it: neither the start's purge,
// the shut-down's nor the record's upkeep deletes or writes a file outside the cache folder.
TEST(AppStartup, NoPurgeDeletesOrWritesAFileThatALinkInTheCacheFolderLeadsTo) {
    // The registry key and Cache value are set once; each case builds its folders again.
    OwnRoots roots;
    const std::string base = tempFolder("tess app tests links");
    const std::string cache = base + "\\cache", outside = base + "\\outside";
    // The record's path, which some cases replace with a link.
    const std::string record = cache + "\\" + kCacheRecordName;
    roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "Cache", cache);
    TestApp app;
    app.SetRegistryKey("Tessarin App Tests");
    // The files outside, as each case begins; "none.txt" is not there.
    const std::vector<std::pair<std::string, std::string>> outsideFiles = {
        {"a.pdf", "mine"}, {"b.pdf", "mine too"}, {"dir\\c.pdf", "mine as well"}, {"d.pdf", "and mine"},
        {"record.txt", "docs\\kept.pdf\r\n"}};
    // Where a link is made, below the cache folder, and what it leads to, below the outside
    // folder.
    struct Link {
        const char* at;   // below the cache folder
        const char* to;   // below the outside folder
    };
    // links are made before act runs; record is written as the record's content unless null.
    struct Case {
        const char* name;
        std::vector<Link> links;
        const char* record;   // the record's lines, unless the record is a link
        // Run with the links in place; afterwards the loop checks that every outside file is
        // unchanged.
        std::function<void()> act;
    };
    // copy is the record-able document path; kept is a file every case writes and some expect
    // untouched.
    const std::string copy = cache + "\\docs\\manual.pdf", kept = cache + "\\docs\\kept.pdf";
    // act lambdas capture by reference; they run only inside the loop, while everything they use
    // still lives.
    const Case cases[] = {
        {"a copy replaced by a link", {{"docs\\manual.pdf", "a.pdf"}}, "docs\\manual.pdf\r\n", [&] {
             app.AddTempFile(copy.c_str());
             app.DeleteTempFiles();
             app.PurgeCache();
             EXPECT_FALSE(exists(record)) << "the line of the link is dropped";
         }},
        {"a link at the top of the cache folder", {{"top.pdf", "b.pdf"}}, nullptr, [&] {
             writeFile(cache + "\\plain.pdf", "x");
             app.PurgeCache();
             EXPECT_FALSE(exists(cache + "\\plain.pdf"));
         }},
        {"a folder on the way a link", {{"away", "dir"}}, "away\\c.pdf\r\n", [&] { app.PurgeCache(); }},
        {"the record a link", {{kCacheRecordName, "record.txt"}}, nullptr, [&] {
             app.PurgeCache();
             EXPECT_FALSE(RecordCacheCopy(cache.c_str(), copy.c_str()));
             ForgetCacheCopy(cache.c_str(), kept.c_str());
             PurgeCacheCopies(cache.c_str());
             EXPECT_TRUE(exists(kept)) << "the record was not read";
         }},
        {"the record a link that leads to no file", {{kCacheRecordName, "none.txt"}}, nullptr, [&] {
             EXPECT_FALSE(RecordCacheCopy(cache.c_str(), copy.c_str()));
             app.PurgeCache();
         }},
        {"the record's new form a link", {{".tessarin-copies.new", "d.pdf"}}, "docs\\manual.pdf\r\ndocs\\kept.pdf\r\n", [&] {
             ForgetCacheCopy(cache.c_str(), kept.c_str());
             app.PurgeCache();
         }},
        // The lock is the folder's own file or nothing: the record then stays as it is.
        {"the record's lock a link", {{kCacheRecordLockName, "d.pdf"}}, "docs\\kept.pdf\r\n", [&] {
             EXPECT_FALSE(RecordCacheCopy(cache.c_str(), copy.c_str()));
             EXPECT_FALSE(CacheRecordRenewable(cache.c_str()));
             PurgeCacheCopies(cache.c_str());
             EXPECT_TRUE(exists(kept));
             EXPECT_EQ("docs\\kept.pdf\r\n", testfiles::ReadFileBytes(record));
         }},
        {"the record's lock a link that leads to no file", {{kCacheRecordLockName, "none.txt"}}, nullptr, [&] {
             EXPECT_FALSE(RecordCacheCopy(cache.c_str(), copy.c_str()));
             app.PurgeCache();
         }},
    };
    // Only the first link made, to a.pdf, is checked for how it looks from Windows.
    bool firstLink = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty cache and outside folders.
        testfiles::RemoveTree(cache);
        testfiles::RemoveTree(outside);
        for (const char* d : {cache.c_str(), outside.c_str()}) CreateDirectoryA(d, nullptr);
        CreateDirectoryA((cache + "\\docs").c_str(), nullptr);
        CreateDirectoryA((outside + "\\dir").c_str(), nullptr);
        // The outside files with their starting content, compared again after act.
        for (const auto& f : outsideFiles) writeFile(outside + "\\" + f.first, f.second);
        writeFile(kept, "x");
        // Null record means no record file, or a link made in its place below.
        if (c.record) writeFile(record, c.record);
        // Windows does not see a link that leads nowhere: the one to "none.txt" is made while
        // the file is there.
        writeFile(outside + "\\none.txt", "");
        {
            // The links are removed when this vector goes at the block's end, before the next case
            // removes the folders.
            std::vector<std::unique_ptr<testfiles::UnixLink>> links;
            for (const Link& l : c.links) {
                const std::string at = cache + "\\" + l.at, to = outside + "\\" + l.to;
                // An UnixLink object makes the link at once; made() tells whether it worked.
                links.emplace_back(new testfiles::UnixLink(at, to));
                ASSERT_TRUE(links.back()->made()) << at;
                // What Wine makes of it: the link looks like a plain file and opens its target.
                if (firstLink) {
                    EXPECT_FALSE(GetFileAttributesA(at.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
                    EXPECT_EQ("mine", testfiles::ReadFileBytes(at));
                    firstLink = false;
                }
            }
            // Deleted after linking, so the links to it now lead nowhere.
            DeleteFileA((outside + "\\none.txt").c_str());
            // The case's own steps and checks.
            c.act();
            // Every outside file must keep its starting bytes: no purge or record step wrote or
            // deleted through a link.
            for (const auto& f : outsideFiles) EXPECT_EQ(f.second, testfiles::ReadFileBytes(outside + "\\" + f.first)) << f.first;
            // Nothing may create the file a dangling link points at.
            EXPECT_FALSE(exists(outside + "\\none.txt"));
        }   // the links go here, from the Unix side, before the folders
    }
    testfiles::RemoveTree(base);
}

// A record another program holds for longer than the wait is neither read nor written: a copy
// is refused as in use (not as a disc that cannot take it), a line to forget stays, and the purge
// leaves the record to a later start.
TEST(CacheRecord, ARecordHeldLongerThanTheWaitIsToldInUseAndLeftAsItIs) {
    // Reused if it exists; the record path is below it.
    const std::string cache = tempFolder("tess app tests held record");
    CreateDirectoryA((cache + "\\docs").c_str(), nullptr);
    const std::string one = cache + "\\docs\\one.pdf", two = cache + "\\docs\\two.pdf";
    const std::string record = cache + "\\" + kCacheRecordName;
    writeFile(one, "x");
    // One recorded line before the record is taken by another holder.
    ASSERT_TRUE(RecordCacheCopy(cache.c_str(), one.c_str()));
    // Starts at the real tick count; each call of the hook moves it on by one second.
    std::atomic<DWORD> now{GetTickCount()};
    fw::SetClockHook([&] { return now += 1000; });   // the wait passes in a few turns
    {
        // Holds the record, as another program would, until the block ends.
        CacheRecordHolder other(cache);
        EXPECT_TRUE(other.Holds());
        bool inUse = false;
        // Recording is refused, and inUse says the reason was the held record rather than a
        // failure of the disc.
        EXPECT_FALSE(RecordCacheCopy(cache.c_str(), two.c_str(), &inUse));
        EXPECT_TRUE(inUse);
        inUse = false;
        // Renewal is refused for the same reason.
        EXPECT_FALSE(CacheRecordRenewable(cache.c_str(), &inUse));
        EXPECT_TRUE(inUse);
        // Forgetting cannot change the held record, and neither can the purge after it.
        ForgetCacheCopy(cache.c_str(), one.c_str());
        PurgeCacheCopies(cache.c_str());
        // The record still holds just the first line, byte for byte.
        EXPECT_EQ("docs\\one.pdf\r\n", testfiles::ReadFileBytes(record));
        EXPECT_TRUE(exists(one));
    }
    fw::SetClockHook(nullptr);
    // Let go, the record takes changes again.
    bool inUse = true;
    // The clock hook is gone, and with the holder released recording succeeds and clears inUse.
    EXPECT_TRUE(RecordCacheCopy(cache.c_str(), two.c_str(), &inUse));
    EXPECT_FALSE(inUse);
    // The new line follows the one already there.
    EXPECT_EQ("docs\\one.pdf\r\ndocs\\two.pdf\r\n", testfiles::ReadFileBytes(record));
    testfiles::RemoveTree(cache);
}

// How many documents each child opens; the parent expects this many lines per child.
const int kSharedCacheOpenings = 50;

// Run only as a child of the test below: one program's openings of documents copied into the
// shared cache folder, one after another, each recorded as the viewer records it (the record
// checked, the temporary file recorded and made, the copy recorded, the temporary file renamed
// to it and forgotten). Fails at the first refusal.
TEST(CacheRecord, DISABLED_OneProgramOpensDocumentsIntoTheSharedCacheFolder) {
    // Ends at once with a failure when run without the variables the parent sets.
    char value[MAX_PATH] = "";
    // The shared cache folder.
    ASSERT_GT(GetEnvironmentVariableA("TESS_SHARED_CACHE", value, MAX_PATH), 0u);
    const std::string cache = value;
    ASSERT_GT(GetEnvironmentVariableA("TESS_SHARED_CACHE_PART", value, MAX_PATH), 0u);
    const std::string part = cache + "\\" + value + "\\";
    ASSERT_GT(GetEnvironmentVariableA("TESS_SHARED_CACHE_GO", value, MAX_PATH), 0u);
    // The parent's start event, opened only for waiting.
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, value);
    ASSERT_TRUE(go);
    // Waits at most a minute, so both children start their openings at about the same moment.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(go, 60000));
    CloseHandle(go);
    // Each opening records its temporary file, writes it, records the copy, renames over it and
    // forgets the temporary file.
    for (int i = 0; i < kSharedCacheOpenings; ++i) {
        SCOPED_TRACE(i);
        // Names are numbered per opening under the child's own part folder, so the two children
        // never write the same file.
        const std::string temp = part + "tes" + std::to_string(i) + ".tmp", copy = part + "doc" + std::to_string(i) + ".pdf";
        bool inUse = false;
        // Streams inUse into the failure, showing whether a refusal came from a held record.
        ASSERT_TRUE(CacheRecordRenewable(cache.c_str(), &inUse)) << inUse;
        ASSERT_TRUE(RecordCacheCopy(cache.c_str(), temp.c_str(), &inUse)) << inUse;
        writeFile(temp, "the document");
        ASSERT_TRUE(RecordCacheCopy(cache.c_str(), copy.c_str(), &inUse)) << inUse;
        // Replaces a copy of the same name if one is there.
        ASSERT_TRUE(MoveFileExA(temp.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
        // Only the temporary file's line is forgotten; the copy's line must stay.
        ForgetCacheCopy(cache.c_str(), temp.c_str());
    }
}

// Two programs sharing one cache folder (from two sessions of a machine, or from two machines)
// open their documents side by side: neither is refused, and the record holds every copy of both
// and none of their temporary files.
TEST(CacheRecord, TwoProgramsOpeningDocumentsSideBySideKeepEveryCopyInTheRecord) {
    // Emptied and made again, so lines of an earlier run cannot reach the comparison.
    const std::string cache = tempFolder("tess app tests shared cache");
    testfiles::RemoveTree(cache);
    CreateDirectoryA(cache.c_str(), nullptr);
    const char* const parts[] = {"first", "second"};
    for (const char* part : parts) CreateDirectoryA((cache + "\\" + part).c_str(), nullptr);
    // The process id in the event name keeps two runs of this test on one machine apart.
    const std::string goName = "TessAppTestsSharedCacheGo" + std::to_string(GetCurrentProcessId());
    // Manual reset and initially unset: one SetEvent releases both children and stays set.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_TRUE(go);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A child gets a copy of the environment as it is when it is created, so each child sees the
    // part set just before its start.
    SetEnvironmentVariableA("TESS_SHARED_CACHE", cache.c_str());
    SetEnvironmentVariableA("TESS_SHARED_CACHE_GO", goName.c_str());
    std::vector<std::unique_ptr<ChildProcess>> programs;
    for (const char* part : parts) {
        SetEnvironmentVariableA("TESS_SHARED_CACHE_PART", part);
        // This same test program, running only the disabled child test.
        programs.emplace_back(new ChildProcess(
            self, "--gtest_also_run_disabled_tests --gtest_filter=CacheRecord.DISABLED_OneProgramOpensDocumentsIntoTheSharedCacheFolder"));
        ASSERT_TRUE(programs.back()->pi.hProcess);
    }
    // Cleared after both children started, so later tests and children do not see them.
    for (const char* name : {"TESS_SHARED_CACHE", "TESS_SHARED_CACHE_GO", "TESS_SHARED_CACHE_PART"})
        SetEnvironmentVariableA(name, nullptr);
    // Both children are waiting on the event by now, or will find it set when they reach the wait.
    SetEvent(go);
    for (size_t n = 0; n < programs.size(); ++n) {
        // Up to five minutes per child.
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(programs[n]->pi.hProcess, 300000)) << parts[n];
        // A child's exit code is 0 only when its test passed, meaning no opening was refused.
        EXPECT_EQ(0u, programs[n]->exitCode()) << parts[n] << " was refused";
    }
    CloseHandle(go);

    std::vector<std::string> expected, lines;
    for (const char* part : parts)
        for (int i = 0; i < kSharedCacheOpenings; ++i) expected.push_back(std::string(part) + "\\doc" + std::to_string(i) + ".pdf");
    // Read after both children ended, when nothing else writes the record.
    std::istringstream text(testfiles::ReadFileBytes(cache + "\\" + kCacheRecordName));
    // Each line loses its "\r" and what follows.
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(0, line.find('\r')));
    // Sorted on both sides: the two children's lines interleave in any order.
    std::sort(expected.begin(), expected.end());
    std::sort(lines.begin(), lines.end());
    // Exactly every copy of both, with no temporary file left in the record.
    EXPECT_EQ(expected, lines);
    testfiles::RemoveTree(cache);
}

// Only an absolute path to a folder below the root of a drive or a share is a cache folder: a
// relative value would be resolved against whatever the current folder is (the start makes it
// the program's own), a drive's root holds what is not the program's.
TEST(AppStartup, ACacheValueThatIsRelativeOrADrivesRootPurgesNothing) {
    // A Cache value and what CacheFolderOf must make of it.
    struct Value {
        const char* value;
        const char* folder;   // the cache folder it names, or "" when it names none
    };
    // Accepted forms come back with backslashes and one trailing backslash; "C:\\cache\\.." gives
    // nothing, since it resolves to a root.
    const Value values[] = {
        {"", ""},
        {".", ""},
        {"cache", ""},
        {"..\\cache", ""},
        {"Z:", ""},
        {"Z:cache", ""},
        {"\\cache", ""},
        {"Z:\\", ""},
        {"C:\\", ""},
        {"C:/", ""},
        {"C:\\cache\\..", ""},
        {"\\\\server\\share", ""},
        {"\\\\server\\share\\", ""},
        {"\\\\.\\C:\\cache", ""},
        {"\\\\?\\C:\\cache", ""},
        {"C:\\cache", "C:\\cache\\"},
        {"C:\\cache\\", "C:\\cache\\"},
        {"C:/cache/sub", "C:\\cache\\sub\\"},
        {"\\\\server\\share\\cache", "\\\\server\\share\\cache\\"},
    };
    // Compared regardless of case; the folder actually given is streamed into any failure.
    for (const Value& v : values)
        EXPECT_EQ(0, CacheFolderOf(v.value).CompareNoCase(v.folder)) << v.value << " -> " << (const char*)CacheFolderOf(v.value);

    // Set as the value, none of the refused forms purges anything: neither the current folder,
    // nor a folder below it, nor the root of a drive or the current folder of one.
    OwnRoots roots;
    // Holds top.pdf at its top and inner.pdf in sub; no value below may delete either.
    const std::string base = tempFolder("tess app tests values");
    CreateDirectoryA((base + "\\sub").c_str(), nullptr);
    const std::vector<std::string> files = {base + "\\top.pdf", base + "\\sub\\inner.pdf"};
    for (const std::string& f : files) writeFile(f, "x");
    // Makes a drive letter of the test's own for base, so the drive's root and drive-relative
    // forms point into base.
    const testfiles::FolderAsDrive drive(base);
    ASSERT_FALSE(drive.drive().empty()) << "no drive of the test's own could be made";
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // The current folder is base now, so "." and "sub" would name base and its sub folder if taken
    // as relative paths.
    SetCurrentDirectoryA(base.c_str());
    TestApp app;
    app.SetRegistryKey("Tessarin App Tests");
    // A value relative to the current folder, the drive alone, its root, a path relative to the
    // drive's current folder, and a path that climbs back to the root.
    for (const std::string& value : {std::string("."), std::string("sub"), drive.drive(), drive.drive() + "\\",
                                     drive.drive() + "sub", drive.drive() + "\\sub\\.."}) {
        roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "Cache", value);
        app.PurgeCache();
        // After each value both files still exist.
        for (const std::string& f : files) EXPECT_TRUE(exists(f)) << value << ": " << f;
    }
    // The folder named in full is purged.
    roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "Cache", drive.drive() + "\\sub");
    // The full path of sub on the test's drive is a cache folder, so only inner.pdf goes.
    app.PurgeCache();
    EXPECT_FALSE(exists(files[1]));
    EXPECT_TRUE(exists(files[0]));

    // A folder that is a link to a drive's root (made from the Unix side) is that root, whatever
    // its name says: nothing at the root is purged.
    const std::string probe = "C:\\tess-app-tests-root-probe.pdf";
    writeFile(probe, "x");
    {
        // A folder in base that is a link to the root of C:.
        testfiles::UnixLink root(base + "\\root", "C:\\");
        ASSERT_TRUE(root.made());
        roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "Cache", base + "\\root");
        app.PurgeCache();
        EXPECT_TRUE(exists(probe));
        // IsCacheFolderARoot sees through the link to the root, while a plain folder is not one.
        EXPECT_TRUE(IsCacheFolderARoot((base + "\\root").c_str()));
        EXPECT_FALSE(IsCacheFolderARoot((base + "\\sub").c_str()));
    }
    DeleteFileA(probe.c_str());
    SetCurrentDirectoryA(current);
    testfiles::RemoveTree(base);
}

// The viewer's folder is found from the command of its document class; plugins are copied from the
// home folder's Plug_ins only where the viewer's plug_ins folder lacks them.
TEST(AppStartup, PluginsAreCopiedIntoTheViewerFolderOnlyWhereMissing) {
    OwnRoots roots;
    std::string root = tempFolder("tess app tests plugins");
    std::string viewer = root + "\\Viewer", home = root + "\\Home";
    CreateDirectoryA(viewer.c_str(), nullptr);
    CreateDirectoryA((viewer + "\\plug_ins").c_str(), nullptr);
    CreateDirectoryA(home.c_str(), nullptr);
    CreateDirectoryA((home + "\\Plug_ins").c_str(), nullptr);
    writeFile(viewer + "\\Acrobat.exe", "exe");
    // Three plugins in the home folder, all with the content "new".
    for (const char* f : {"\\TAEvents32.api", "\\Tessnotes32.api", "\\Tessmarks32.api"}) writeFile(home + "\\Plug_ins" + f, "new");
    // One of them is already in the viewer's folder, with other content.
    writeFile(viewer + "\\plug_ins\\TAEvents32.api", "old");
    // The open command quotes the program's path, followed by "%1".
    roots.set(HKEY_CLASSES_ROOT, "AcroExch.Document\\shell\\open\\command", nullptr, "\"" + viewer + "\\Acrobat.exe\" \"%1\"");
    // The home folder's path, read by the installer from the machine key.
    roots.set(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kelvaro Works\\Tessarin\\Tessarin", "HomePath", home);
    TestApp app;
    app.InstallAcrobatPlugins();
    // The plugin already present keeps its own content.
    EXPECT_EQ("old", testfiles::ReadFileBytes(viewer + "\\plug_ins\\TAEvents32.api"));
    EXPECT_EQ("new", testfiles::ReadFileBytes(viewer + "\\plug_ins\\Tessnotes32.api"));
    EXPECT_EQ("new", testfiles::ReadFileBytes(viewer + "\\plug_ins\\Tessmarks32.api"));
    // A plugin the home folder does not have is not created.
    EXPECT_FALSE(exists(viewer + "\\plug_ins\\Tesszone32.api"));
    testfiles::RemoveTree(root);
}

// InitOle makes the COM module object use the application's instance and starts OLE; on a thread
// where OLE cannot start, it shows IDS_NO_OLE and goes on.
TEST(AppStartup, OleStartsAfterTheProgramsComModuleObjectAndItsFailureIsToldButNotFatal) {
    std::vector<UINT> shown;
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c.id); return IDOK; });
    {
        TestApp app;
        ASSERT_TRUE(app.m_hInstance);
        // Runs OLE on the test's thread.
        app.InitOle();
        // The COM module reports the application's instance.
        EXPECT_EQ(app.m_hInstance, fw::ComGetModule().GetModuleInstance());
        // S_FALSE from OleInitialize means this thread had OLE started already.
        EXPECT_EQ(S_FALSE, OleInitialize(nullptr)) << "OLE runs on this thread already";
        // Two calls: one for the call just above, one for InitOle's start.
        OleUninitialize();
        OleUninitialize();
        EXPECT_TRUE(shown.empty());

        // A thread of the multithreaded apartment cannot start OLE: message 5164, and on.
        std::thread other([&] {
            // A thread of the multithreaded apartment, where OleInitialize fails.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // Must show the message and return rather than end the program.
            app.InitOle();
            CoUninitialize();
        });
        other.join();
        // Exactly one box, with IDS_NO_OLE.
        EXPECT_EQ(std::vector<UINT>{IDS_NO_OLE}, shown);
        // The module's instance is still the application's after the failure.
        EXPECT_EQ(app.m_hInstance, fw::ComGetModule().GetModuleInstance());
    }
    fw::SetMessageBoxHook(nullptr);
}

TEST(AppStartup, HelpFileIsRegisteredForTheLanguageAndHandedToTheContextHelpLibrary) {
    OwnRoots roots;
    std::string log = tempFolder("tess app tests help") + "\\csh.log";
    DeleteFileA(log.c_str());
    // The context help library writes each call it gets to the file this variable names.
    SetEnvironmentVariableA("TESS_CSH_LOG", log.c_str());
    // Lets the context help library be loaded from the bin folder.
    SetDllDirectoryA(binFolder().c_str());
    // The home path the help folder is built from, under the key the application uses after
    // SetRegistryKey.
    roots.set(HKEY_LOCAL_MACHINE, "software\\Tessarin App Tests\\Tessarin\\Tessarin", "HOMEPATH", "C:\\Tess");
    {
        // Without the system's help key nothing is registered and the help path stays.
        TestApp app;
        app.SetRegistryKey("Tessarin App Tests");
        app.RegisterHelpFile();
        // The help path pointer stays null: nothing registered, nothing handed on.
        EXPECT_EQ(nullptr, app.m_pszHelpFilePath);
    }
    // Now the help key exists, under the redirected machine root.
    roots.create("SOFTWARE\\Microsoft\\Windows\\Help");
    TestApp app;
    app.SetRegistryKey("Tessarin App Tests");
    app.RegisterHelpFile();
    // The help file's name is registered with its language folder, built from the home path and
    // the English setting.
    EXPECT_EQ("C:\\Tess\\Help\\English", roots.get("SOFTWARE\\Microsoft\\Windows\\Help", "Tessarin.hlp"));
    ASSERT_TRUE(app.m_pszHelpFilePath);
    // The application's help path is the full file path in that folder.
    EXPECT_STREQ("C:\\Tess\\Help\\English\\Tessarin.hlp", app.m_pszHelpFilePath);
    // One line in the log: the library got the path once.
    EXPECT_EQ("1 C:\\Tess\\Help\\English\\Tessarin.hlp\r\n", testfiles::ReadFileBytes(log));  // one call
    SetEnvironmentVariableA("TESS_CSH_LOG", nullptr);
    SetDllDirectoryA(nullptr);
    testfiles::RemoveTree(tempFolder("tess app tests help"));
}

// The viewer stand-in's automation server, registered the way its /register writes it.
bool ensureViewerServer() {
    // Sets the default value of a key below HKEY_CLASSES_ROOT; true when the write succeeds.
    auto set = [](const std::string& path, const std::string& value) {
        return RegSetKeyValueA(HKEY_CLASSES_ROOT, path.c_str(), nullptr, REG_SZ, value.c_str(), (DWORD)value.size() + 1) == 0;
    };
    // The class id text is joined into the key path below CLSID.
    std::string clsid = std::string("CLSID\\") + viewer::kViewerAppClsidText;
    // Three writes joined by &&: the first failure stops the rest and gives false.
    return set("AcroExch.App\\CLSID", viewer::kViewerAppClsidText) && set(clsid + "\\ProgID", viewer::kAppProgId) &&
           set(clsid + "\\LocalServer32", "\"" + binFolder() + "Viewer\\Acrobat.exe\" /Automation");
}

std::vector<std::string> lines(const CString& text) {
    std::vector<std::string> out;
    // Splits on '\n' alone; a final line without one is still taken.
    std::stringstream ss(text.str());
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
}

// Automation starts only for viewing method 0 with the viewer program's file, and a second start
// keeps the running server.
TEST(ViewerAutomation, StartsOnlyForAcrobatOnceAndRemovesTheMenuItemsAndToolButtons) {
    // Automation needs OLE on this thread; it is ended at the test's end.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_TRUE(ensureViewerServer());
    std::vector<fw::MessageBoxCall> shown;
    fw::SetMessageBoxHook([&](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    {
        TestApp app;
        // Method 0 with a helper path of another program file: no automation object is made.
        app.m_prefs.m_nViewingMethod = 0;
        // This helper path names another program file, and no server starts for it.
        app.m_prefs.m_strHelperName = "C:\\Viewer\\AcroRd32.exe";
        app.StartAcrobatAutomation();
        // No automation object for that helper.
        EXPECT_EQ(nullptr, app.m_pAcroApp);
        app.m_prefs.m_strHelperName = (binFolder() + "Viewer\\Acrobat.exe").c_str();
        // The right program, but viewing method 1: still none.
        app.m_prefs.m_nViewingMethod = 1;
        app.StartAcrobatAutomation();
        EXPECT_EQ(nullptr, app.m_pAcroApp);
        app.m_prefs.m_nViewingMethod = 0;
        // Method 0 and the right program: the server is started and an object made.
        app.StartAcrobatAutomation();
        ASSERT_TRUE(app.m_pAcroApp);
        LPDISPATCH first = app.m_pAcroApp->m_lpDispatch;
        // A second start keeps the same dispatch pointer rather than starting another server.
        app.StartAcrobatAutomation();
        EXPECT_EQ(first, app.m_pAcroApp->m_lpDispatch);

        CString menus, buttons;
        // Both lists come back as one BSTR with one name per line.
        app.m_pAcroApp->InvokeHelper(viewer::kAppGetRemovedMenuItems, DISPATCH_METHOD, VT_BSTR, &menus, nullptr);
        app.m_pAcroApp->InvokeHelper(viewer::kAppGetRemovedToolButtons, DISPATCH_METHOD, VT_BSTR, &buttons, nullptr);
        auto m = lines(menus), b = lines(buttons);
        // Enough lines for the last 32 menu items and the last 4 tool buttons compared below.
        ASSERT_GE(m.size(), 32u);
        ASSERT_GE(b.size(), 4u);
        // Only the ends of the lists are compared, so earlier lines may hold anything.
        std::vector<std::string> lastMenus(m.end() - 32, m.end()), lastButtons(b.end() - 4, b.end());
        EXPECT_EQ("Import", lastMenus.front());
        EXPECT_EQ("endImportExportGroup", lastMenus[3]);
        EXPECT_EQ("TouchUp:TextTool", lastMenus.back());
        EXPECT_EQ((std::vector<std::string>{"UseThumbs", "Acro_Movie:ToolButton", "TouchUp:TextTool", "AcroForm:WidgetTool"}), lastButtons);
        // No documents are open in the server, and none is active.
        EXPECT_EQ(0, app.m_pAcroApp->GetNumAVDocs());
        EXPECT_EQ(nullptr, app.m_pAcroApp->GetActiveDoc());
        // Without the broker's highlight object the only message is 579.
        for (const auto& c : shown) EXPECT_EQ(579u, c.id);
        // Stopping clears the automation pointer and the highlight pointer.
        app.StopAcrobatAutomation();
        EXPECT_EQ(nullptr, app.m_pAcroApp);
        EXPECT_EQ(nullptr, app.m_pHiLite);
    }
    fw::SetMessageBoxHook(nullptr);
    OleUninitialize();
}

// The English language library as the resource module, and the message boxes recorded (answered
// OK), for as long as the object lives.
struct EnglishResources {
    // Loads the English library from the bin folder and keeps the resource handle that was set, to
    // give it back at the end.
    EnglishResources() : hLib(LoadLibraryA((binFolder() + "TessEnu.dll").c_str())), hOld(AfxGetResourceHandle()) {
        if (hLib) AfxSetResourceHandle(hLib);
        // The hook captures this, so the object must stay where it is, neither copied nor moved,
        // while it lives.
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) { shown.push_back(c); return IDOK; });
    }
    // Hook cleared first, then the resource handle given back, and the library freed last.
    ~EnglishResources() {
        fw::SetMessageBoxHook(nullptr);
        AfxSetResourceHandle(hOld);
        if (hLib) FreeLibrary(hLib);
    }
    // Null when the library could not be loaded; callers check it.
    HMODULE hLib;
    HINSTANCE hOld;
    std::vector<fw::MessageBoxCall> shown;
};

// A start whose main window cannot be made shows message 5235 with the stop icon and exits
// nonzero; a normal start exits 0.
TEST(MainFrame, AStartThatCannotMakeItsMainWindowSaysSoAndEndsWithAnErrorCode) {
    EnglishResources english;
    ASSERT_TRUE(english.hLib);
    std::vector<fw::MessageBoxCall>& shown = english.shown;
    {
        // No window can be made, as on a machine without a display.
        HHOOK refuse = SetWindowsHookExA(
            WH_CBT, [](int code, WPARAM w, LPARAM l) -> LRESULT { return code == HCBT_CREATEWND ? 1 : CallNextHookEx(nullptr, code, w, l); },
            nullptr, GetCurrentThreadId());
        // A CBT hook on this thread that returns nonzero for HCBT_CREATEWND, so Windows refuses
        // every window this thread tries to create.
        ASSERT_TRUE(refuse);
        TestApp app;
        // CreateMainFrame fails and reports it.
        EXPECT_FALSE(app.CreateMainFrame());
        UnhookWindowsHookEx(refuse);
        // No main window is left set after the failure.
        EXPECT_EQ(nullptr, app.m_pMainWnd);
        ASSERT_EQ(1u, shown.size());
        // One box: id 5235 with the English library's text.
        EXPECT_EQ(5235u, shown[0].id);
        EXPECT_EQ(CString("Tessarin cannot start: its main window cannot be created (is a display available?). Tessarin ends."),
                  shown[0].text);
        EXPECT_TRUE(shown[0].flags & MB_ICONSTOP);
        // The failed start gives a nonzero exit code.
        EXPECT_NE(0, app.ExitInstance());
    }
    {
        // A start that makes its window ends with 0 as ever.
        TestApp app;
        app.SetRegistryKey("Tessarin App Tests");
        ASSERT_TRUE(app.CreateMainFrame());
        // Destroying the main window posts a quit message to this thread.
        app.m_pMainWnd->DestroyWindow();
        MSG quit;
        // The quit message is taken off the queue so that no later message loop of this thread
        // sees it.
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        // A start that made its window gives 0.
        EXPECT_EQ(0, app.ExitInstance());
    }
}

// Closing is refused while the browser view is busy; while modal boxes or dialogs are up, a close
// waits until the last one ends and then closes the window.
TEST(MainFrame, ClosingIsRefusedWhileTheBrowserIsBusyAndWaitsForTheModalBoxesAndDialogs) {
    EnglishResources english;
    ASSERT_TRUE(english.hLib);
    std::vector<fw::MessageBoxCall>& shown = english.shown;
    {
        TestApp app;
        app.SetRegistryKey("Tessarin App Tests");
        // A browser template with frame and view, added so a browser document can be opened.
        app.m_pBrowserTemplate = new CMultiDocTemplate(IDR_BROWSERTYPE, RUNTIME_CLASS(CTessBrowserDoc),
                                                       RUNTIME_CLASS(CFormViewChildFrame), RUNTIME_CLASS(CTessBrowserView));
        app.AddDocTemplate(app.m_pBrowserTemplate);
        CMainFrame* pFrame = new CMainFrame;
        // Loads the main frame from the English library's resources.
        ASSERT_TRUE(pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app.m_pMainWnd = pFrame;
        HWND hMain = pFrame->m_hWnd;
        // Opens the browser document and makes its view.
        ASSERT_TRUE(app.m_pBrowserTemplate->OpenDocumentFile("Browser", TRUE));
        auto* pView = DYNAMIC_DOWNCAST(CTessBrowserView, app.GetBrowserView());
        ASSERT_TRUE(pView);

        // Busy: the close below is refused with an information box.
        pView->m_bBusy = 1;
        // Sent, so it is handled before SendMessageA returns.
        SendMessageA(hMain, WM_CLOSE, 0, 0);
        // The window is still there after the refused close.
        EXPECT_TRUE(IsWindow(hMain));
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(CString("Cannot quit Tessarin... Search is in progress."), shown[0].text);
        EXPECT_TRUE(shown[0].flags & MB_ICONINFORMATION);

        // A close that comes while message boxes or modal dialogs are up (from another program)
        // is kept until the last of them has ended, then it closes the window.
        pView->m_bBusy = 0;
        {
            // The outer scope, standing for a modal dialog; the box's scope nests inside it.
            fw::ModalScope dialog;
            {
                fw::ModalScope box;
                // Sent while both are up, so it can only be kept.
                SendMessageA(hMain, WM_CLOSE, 0, 0);
            }
            // The inner scope has ended but the outer one is still up: the window is still open.
            EXPECT_TRUE(IsWindow(hMain));
            // A second close during the dialog is kept too.
            SendMessageA(hMain, WM_CLOSE, 0, 0);
        }
        // Right after the last scope ends the window still exists; the close arrives as a posted
        // message.
        EXPECT_TRUE(IsWindow(hMain));
        MSG posted;
        while (IsWindow(hMain) && PeekMessageA(&posted, hMain, 0, 0, PM_REMOVE)) DispatchMessageA(&posted);
        // Dispatching the messages posted to the window closes it.
        EXPECT_FALSE(IsWindow(hMain));
        // No further box was shown; the busy refusal is still the only one.
        EXPECT_EQ(1u, shown.size());
        EXPECT_EQ(nullptr, app.m_pMainWnd);
        EXPECT_EQ(nullptr, app.m_pBrowserTemplate->GetFirstDocPosition());
        // Closing saved the window's position under the application's WindowState key.
        DWORD top = 0, size = sizeof top;
        EXPECT_EQ(0, RegGetValueA(HKEY_CURRENT_USER, "software\\Tessarin App Tests\\Tessarin\\WindowState",
                                  "WPrcNormalPositiontop", RRF_RT_REG_DWORD, nullptr, &top, &size));
        MSG msg;
        PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);   // the main window's end
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin App Tests");
}

// The program's windows over the English library, in this process.
class WindowsTest : public ::testing::Test {
protected:
    // Loads the English library and makes it the resource module before the application and its
    // frame are made.
    void SetUp() override {
        m_hLib = LoadLibraryA((binFolder() + "TessEnu.dll").c_str());
        ASSERT_TRUE(m_hLib);
        m_hOld = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hLib);
        // The application is made after the resource handle is set, so that setup sees the English
        // library.
        app.reset(new TestApp);
        app->SetRegistryKey("Tessarin App Tests");
        app->m_pViewerTemplate = new CMultiDocTemplate(IDR_TESSARTYPE, RUNTIME_CLASS(CTessarinDoc), RUNTIME_CLASS(CChildFrame),
                                                       RUNTIME_CLASS(CTessarinView));
        app->AddDocTemplate(app->m_pViewerTemplate);
        m_pFrame = new CMainFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = m_pFrame;
        // Shown normally; the document windows of the tests are children of this frame.
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
    }
    // Closes the main window if it is still set, and removes its quit message.
    void TearDown() override {
        // Sent, so the close is done before the queue is emptied below.
        if (app->m_pMainWnd) app->m_pMainWnd->SendMessage(WM_CLOSE);
        MSG msg;
        // The quit message the main window's end posts is removed before the next test.
        PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        // The application goes before the resource handle is given back and the library freed.
        app.reset();
        AfxSetResourceHandle(m_hOld);
        FreeLibrary(m_hLib);
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin App Tests");
    }
    // Made in SetUp and reset in TearDown.
    std::unique_ptr<TestApp> app;
    CMainFrame* m_pFrame = nullptr;
    HMODULE m_hLib = nullptr;
    HINSTANCE m_hOld = nullptr;
};

// Window size setting 2 makes document frames of the configured width and height; setting 1 opens
// them maximised.
TEST_F(WindowsTest, DocumentWindowsTakeTheConfiguredSizeOrOpenMaximised) {
    // Width and height are read at the time each document window opens.
    app->m_prefs.m_nWindowSize = 2;
    app->m_prefs.m_nWidth = 600;
    app->m_prefs.m_nHeight = 400;
    // A null path makes a new untitled document with its frame and view.
    CDocument* pDoc = app->m_pViewerTemplate->OpenDocumentFile(nullptr);
    ASSERT_TRUE(pDoc);
    POSITION pos = pDoc->GetFirstViewPosition();
    CFrameWnd* pChild = pDoc->GetNextView(pos)->GetParentFrame();
    RECT r;
    pChild->GetWindowRect(&r);
    EXPECT_EQ(600, r.right - r.left);
    EXPECT_EQ(400, r.bottom - r.top);
    // The configured size is a normal window, not a maximised one.
    EXPECT_FALSE(pChild->IsZoomed());

    // Changing only the size setting changes the next window, not the open one.
    app->m_prefs.m_nWindowSize = 1;
    CDocument* pDoc2 = app->m_pViewerTemplate->OpenDocumentFile(nullptr);
    ASSERT_TRUE(pDoc2);
    pos = pDoc2->GetFirstViewPosition();
    // The second document's frame opens maximised.
    EXPECT_TRUE(pDoc2->GetNextView(pos)->GetParentFrame()->IsZoomed());
}

// The splash shows only while enabled, once per showing, and ends with its timer; the state is
// static, so the test sets it back at its end.
TEST_F(WindowsTest, SplashShowsOnlyWhenEnabledAndOnce) {
    // Disabled: showing makes no splash window.
    CSplashWindow::EnableSplash(FALSE);
    CSplashWindow::ShowSplashScreen(m_pFrame);
    EXPECT_EQ(nullptr, CSplashWindow::GetSplash());
    // Timed to make sure that with no splash the wait returns at once.
    DWORD start = GetTickCount();
    CSplashWindow::WaitForSplash();
    // Well under a second: nothing was waited for.
    EXPECT_LT(GetTickCount() - start, 1000u);

    // Enabled: the next show makes a splash window.
    CSplashWindow::EnableSplash(TRUE);
    CSplashWindow::ShowSplashScreen(m_pFrame);
    CSplashWindow* pSplash = CSplashWindow::GetSplash();
    ASSERT_TRUE(pSplash);
    EXPECT_TRUE(CSplashWindow::IsShowing());
    RECT r;
    pSplash->GetWindowRect(&r);
    // The splash is 480 by 300.
    EXPECT_EQ(480, r.right - r.left);
    EXPECT_EQ(300, r.bottom - r.top);
    // A second show while one is up keeps the same window.
    CSplashWindow::ShowSplashScreen(m_pFrame);
    EXPECT_EQ(pSplash, CSplashWindow::GetSplash());
    // Its timer ends it: fire the timer at once instead of waiting five seconds.
    pSplash->SendMessage(WM_TIMER, 1);
    // Returns once the window ended by the timer has gone.
    CSplashWindow::WaitForSplash();
    EXPECT_FALSE(CSplashWindow::IsShowing());
    EXPECT_EQ(nullptr, CSplashWindow::GetSplash());
    // Left disabled so later tests show no splash.
    CSplashWindow::EnableSplash(FALSE);
}

} // namespace
