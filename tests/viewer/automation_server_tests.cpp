// The viewer program as a local automation server, driven from this process the way the main
// program drives it, with files handed to it on command lines.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <functional>

#include <psapi.h>

#include "ComServers.h"
#include "dispatchcall.h"
#include "hostilepdf.h"
#include "pdffixture.h"
#include "viewerauto.h"

using namespace testdisp;
using namespace viewer;

namespace {

std::string Program() { return testpdf::BinFolder() + "\\Viewer\\Acrobat.exe"; }

// A viewer that did not end in time is ended at once; its class registration, which it could not
// revoke, is forgotten so that later cases reach a server of their own start.
void EndAtOnce(const PROCESS_INFORMATION& pi) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    testcom::ForgetDeadServers();
}

// Starts the viewer on a file; the process handle is kept.
struct ViewerProcess {
    PROCESS_INFORMATION pi = {};
    bool Start(const std::string& args) {
        std::string program = Program();
        std::string cmd = "\"" + program + "\" " + args;
        STARTUPINFOA si = {sizeof(si)};
        return CreateProcessA(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi) != 0;
    }
    // True when the process ended within ms.
    bool WaitEnd(DWORD ms) { return pi.hProcess && WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    ~ViewerProcess() {
        if (pi.hThread) CloseHandle(pi.hThread);
        if (pi.hProcess) CloseHandle(pi.hProcess);
    }
};

// Pumps messages (this is a single-threaded apartment) until cond holds or ms pass.
bool WaitFor(const std::function<bool()>& cond, DWORD ms) {
    DWORD start = GetTickCount();
    while (!cond()) {
        if (GetTickCount() - start > ms) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(50);
    }
    return true;
}

// The document window object whose title is title; null when none is open.
IDispatch* FindDoc(IDispatch* app, const std::string& title) {
    LONG n = CallLong(app, kAppGetNumAVDocs);
    for (LONG i = 0; i < n; ++i) {
        IDispatch* doc = CallObject(app, kAppGetAVDoc, {Long(i)});
        if (!doc) continue;
        if (lstrcmpiA(CallText(doc, kAVDocGetTitle).c_str(), title.c_str()) == 0) return doc;
        doc->Release();
    }
    return nullptr;
}

// The automation server's registration (ProgID and class) in the classes root. The values are
// the same whoever writes them (this program, another test or the viewer's /register), so they
// are written when missing and left in place: removing them could pull the server from under a
// test that runs at the same time.
bool EnsureServerRegistration() {
    auto set = [](const std::string& path, const std::string& value) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr))
            return false;
        bool ok = RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1) == 0;
        RegCloseKey(key);
        return ok;
    };
    std::string clsid = std::string("CLSID\\") + kViewerAppClsidText;
    return set("AcroExch.App\\CLSID", kViewerAppClsidText) && set(clsid + "\\ProgID", kAppProgId) &&
           set(clsid + "\\LocalServer32", "\"" + Program() + "\" /Automation");
}

void CloseWindowTitled(const std::string& title) {
    HWND w = FindWindowA(kDocumentWindowClass, title.c_str());
    if (w) PostMessageA(w, WM_CLOSE, 0, 0);
}

} // namespace

class AutomationServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", "1");
        dir = testpdf::MakeTempFolder("tess-viewer-server");
        std::string tag = std::to_string(GetCurrentProcessId());
        nameA = "Alpha-" + tag + ".pdf";
        nameB = "Beta-" + tag + ".pdf";
        ASSERT_TRUE(testpdf::WriteFileBytes(dir + "\\" + nameA, testpdf::MakePdf(3)));
        ASSERT_TRUE(testpdf::WriteFileBytes(dir + "\\" + nameB, testpdf::MakePdf(7)));
        ASSERT_TRUE(EnsureServerRegistration());
    }
    // Whatever happened, the windows this test opened are closed and the viewer it started ends.
    void TearDown() override {
        CloseWindowTitled(nameA);
        CloseWindowTitled(nameB);
        if (first.pi.hProcess && !first.WaitEnd(15000)) EndAtOnce(first.pi);
        WaitFor([&] {
            return !FindWindowA(kDocumentWindowClass, nameA.c_str()) &&
                   !FindWindowA(kDocumentWindowClass, nameB.c_str());
        }, 5000);
        testpdf::RemoveFolder(dir);
        OleUninitialize();
    }
    std::string dir, nameA, nameB;
    ViewerProcess first;
};

TEST_F(AutomationServer, SharesCommandLineDocumentsWithAutomation) {
    // The first start opens its file (or hands it to a viewer that runs already).
    ASSERT_TRUE(first.Start("\"" + dir + "\\" + nameA + "\""));
    ASSERT_TRUE(WaitFor([&] { return FindWindowA(kDocumentWindowClass, nameA.c_str()) != nullptr; }, 15000));

    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"AcroExch.App", &clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, kViewerAppClsid));
    IDispatch* app = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&app));

    IDispatch* docA = FindDoc(app, nameA);
    ASSERT_TRUE(docA) << "the command-line document is one of the automation documents";
    LONG before = CallLong(app, kAppGetNumAVDocs);

    // A second start hands its file to the running viewer and ends.
    ViewerProcess second;
    ASSERT_TRUE(second.Start("\"" + dir + "\\" + nameB + "\""));
    EXPECT_TRUE(second.WaitEnd(15000));
    IDispatch* docB = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (docB = FindDoc(app, nameB)) != nullptr; }, 15000));
    EXPECT_EQ(before + 1, CallLong(app, kAppGetNumAVDocs));

    IDispatch* pdA = CallObject(docA, kAVDocGetPDDoc);
    IDispatch* pdB = CallObject(docB, kAVDocGetPDDoc);
    ASSERT_TRUE(pdA && pdB);
    EXPECT_EQ(3, CallLong(pdA, kPDDocGetNumPages));
    EXPECT_EQ(7, CallLong(pdB, kPDDocGetNumPages));

    IDispatch* view = CallObject(docB, kAVDocGetAVPageView);
    ASSERT_TRUE(view);
    EXPECT_TRUE(CallBool(view, kPageViewGoTo, {Long(6)}));
    EXPECT_EQ(6, CallLong(view, kPageViewGetPageNum));
    EXPECT_FALSE(CallBool(view, kPageViewGoTo, {Long(7)}));

    IDispatch* active = CallObject(app, kAppGetActiveDoc);
    EXPECT_TRUE(active != nullptr);
    if (active) active->Release();

    EXPECT_TRUE(CallBool(app, kAppMenuItemRemove, {Text(L"SaveAs")}));
    EXPECT_TRUE(CallBool(app, kAppToolButtonRemove, {Text(L"UseThumbs")}));
    EXPECT_NE(std::string::npos, CallText(app, kAppGetRemovedMenuItems).find("SaveAs\n"));
    EXPECT_NE(std::string::npos, CallText(app, kAppGetRemovedToolButtons).find("UseThumbs\n"));

    view->Release();
    pdA->Release();
    pdB->Release();
    docA->Release();
    docB->Release();
    app->Release();

    // Closing the windows ends the viewer this test started (unless another one ran before).
    CloseWindowTitled(nameA);
    CloseWindowTitled(nameB);
    EXPECT_TRUE(first.WaitEnd(15000));
}

TEST_F(AutomationServer, StartsForAutomationAlone) {
    IDispatch* app = nullptr;
    CLSID clsid;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"AcroExch.App", &clsid));
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&app));
    EXPECT_GE(CallLong(app, kAppGetNumAVDocs), 0);
    EXPECT_EQ(nullptr, CallObject(app, kAppGetAVDoc, {Long(100000)}));
    app->Release();
}

// A viewer's start on a file, its open or refusal and its end take a second or two on a quiet
// machine and several times that on a busy one; a file that makes the reader hang or crawl takes
// far longer.
const DWORD kWithinSecondsMs = 30000;

// Opens path in a viewer of its own start, as the shell would, and checks the outcome: with
// pages >= 0 a window showing that many pages; otherwise a refusal whose message holds reason,
// and the viewer's end. Either within seconds of the viewer's start and, for an opened file,
// in memory of at most 16 times the file and 128 MB.
void OpenOnItsOwnStart(const std::string& dir, const std::string& name, const std::string& bytes, int pages,
                       const std::string& reason) {
    const std::string path = dir + "\\" + name, errors = dir + "\\errors.txt";
    ASSERT_TRUE(testpdf::WriteFileBytes(path, bytes));
    // The viewer's message boxes are lines of its standard error, kept in a file.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE err = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, err);
    ViewerProcess viewer;
    std::string cmd = "\"" + Program() + "\" \"" + path + "\"";
    STARTUPINFOA si = {sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = err;
    ULONGLONG started = GetTickCount64();
    BOOL ran = CreateProcessA(Program().c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &viewer.pi);
    CloseHandle(err);
    ASSERT_TRUE(ran);
    // A viewer that does not end by itself is ended after its case, whatever failed in it.
    [&] {
        if (pages < 0) {
            EXPECT_TRUE(viewer.WaitEnd(kWithinSecondsMs));
            std::string said;
            testpdf::ReadFileText(errors, said);
            EXPECT_NE(std::string::npos, said.find("cannot be opened: " + reason)) << said;
        } else {
            ASSERT_TRUE(WaitFor([&] { return FindWindowA(kDocumentWindowClass, name.c_str()) != nullptr; }, kWithinSecondsMs));
            IDispatch* app = nullptr;
            CLSID clsid;
            ASSERT_EQ(S_OK, CLSIDFromProgID(L"AcroExch.App", &clsid));
            ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&app));
            IDispatch* doc = FindDoc(app, name);
            IDispatch* pd = doc ? CallObject(doc, kAVDocGetPDDoc) : nullptr;
            EXPECT_TRUE(pd);
            if (pd) {
                EXPECT_EQ(pages, CallLong(pd, kPDDocGetNumPages));
                pd->Release();
            }
            if (doc) doc->Release();
            app->Release();
            PROCESS_MEMORY_COUNTERS memory = {sizeof(memory)};
            ASSERT_TRUE(GetProcessMemoryInfo(viewer.pi.hProcess, &memory, sizeof memory));
            EXPECT_LE(memory.PeakWorkingSetSize, bytes.size() * 16 + (128u << 20));
            CloseWindowTitled(name);
            EXPECT_TRUE(viewer.WaitEnd(kWithinSecondsMs));
        }
        EXPECT_LT(GetTickCount64() - started, kWithinSecondsMs);
    }();
    if (!viewer.WaitEnd(0)) EndAtOnce(viewer.pi);
}

// Files built to attack the viewer, each on a start of its own: one whose page tree claims
// pages it does not hold opens at once with the pages it holds; one nested too deeply is refused
// with a message at once, and the viewer ends.
TEST_F(AutomationServer, HostileFilesAreTakenOrRefusedAtOnceEachOnItsOwnStart) {
    struct Case {
        const char* what;
        std::string bytes;
        int pages;   // -1: refused
    } cases[] = {
        {"four million pages claimed", testpdf::OnePageClaiming("4000000"), 1},
        {"the largest count", testpdf::OnePageClaiming("2147483647"), 1},
        {"the largest linearised count", testpdf::OnePageClaiming("x", "2147483647"), 1},
        {"a thousand nested dictionaries", testpdf::Nested(1000, false), -1},
        {"ten thousand nested dictionaries", testpdf::Nested(10000, false), -1},
    };
    const std::string name = "Hostile-" + std::to_string(GetCurrentProcessId()) + ".pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOnItsOwnStart(dir, name, c.bytes, c.pages, "its objects nest more than 64 levels deep");
    }
}

// Files built to make the reader crash, hang or take memory out of all proportion (chains,
// shared trees, failing and oversized decodes, predictor rows, cross-reference rows, shared
// strings, missing endstream, broken encryption, bytes before the header): each opens with its
// pages, or is refused saying why, within seconds and in bounded memory.
TEST_F(AutomationServer, FilesBuiltToExhaustTheReaderOpenOrAreRefusedAtOnce) {
    const std::string name = "Exhausting-" + std::to_string(GetCurrentProcessId()) + ".pdf";
    for (const hostilepdf::Case& c : hostilepdf::Cases()) {
        SCOPED_TRACE(c.name);
        OpenOnItsOwnStart(dir, name, c.bytes, c.pages, c.message);
    }
}
