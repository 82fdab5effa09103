// TAEvents32 and Tesszone32 in the viewer stand-in, with the event broker registered: a viewer
// installation of the test's own (the program and its plug_ins folder in a temporary folder),
// the broker's other side played by taeprobe, the viewer read back through its automation
// server.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <commctrl.h>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "dispatchcall.h"
#include "pdffixture.h"
#include "viewerauto.h"
#include "viewerinstall.h"

using namespace testdisp;
using testviewer::Quoted;

namespace {

const DWORD kWait = 20000;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// regsvr32 on the built broker, silently; its exit code.
DWORD RegisterBroker() {
    CChildProcess reg;
    if (!reg.Start("regsvr32.exe /s " + Quoted(BinFolder() + "TAESvr.dll"))) return 99;
    DWORD code = 99;
    return reg.WaitForExit(60000, &code) ? code : 98;
}

template <class F>
bool WaitFor(F cond) { return testviewer::WaitFor(cond, kWait); }

// The bytes of a VT_UI1 array result as a string.
std::string Bytes(IDispatch* doc) {
    Var r;
    if (FAILED(Call(doc, viewer::kAVDocGetAuxData, {}, &r.v)) || V_VT(&r.v) != (VT_ARRAY | VT_UI1)) return "<error>";
    void* data = nullptr;
    LONG upper = -1;
    SafeArrayGetUBound(V_ARRAY(&r.v), 1, &upper);
    std::string bytes;
    if (upper >= 0 && SUCCEEDED(SafeArrayAccessData(V_ARRAY(&r.v), &data))) {
        bytes.assign(static_cast<const char*>(data), static_cast<size_t>(upper) + 1);
        SafeArrayUnaccessData(V_ARRAY(&r.v));
    }
    return bytes;
}

// A hidden top-level window that takes the registered message the viewer events plug-in posts.
class AnnouncementWindow {
public:
    AnnouncementWindow() {
        message_ = RegisterWindowMessageA("Tessarin Please Kill Me");
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &AnnouncementWindow::Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TessEventsTestListener";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~AnnouncementWindow() { DestroyWindow(hwnd_); }
    std::vector<DWORD> announced;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<AnnouncementWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && msg == self->message_ && l == 0) self->announced.push_back(static_cast<DWORD>(w));
        return DefWindowProcA(hwnd, msg, w, l);
    }
    UINT message_ = 0;
    HWND hwnd_ = nullptr;
};

class EventsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0u, RegisterBroker()); }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", "1");
        folder = testpdf::MakeTempFolder("tess-events");
        ASSERT_TRUE(program.Install(folder, {"TAEvents32.api", "Tesszone32.api"}));
        CreateDirectoryA((folder + "\\docs").c_str(), nullptr);
        CreateDirectoryA((folder + "\\other").c_str(), nullptr);
    }

    void TearDown() override {
        if (!program.End(15000)) program.Kill();
        app = nullptr;
        SetEnvironmentVariableA("TESS_VIEWER_MAX_TABLE_VERSION", nullptr);
        testpdf::RemoveFolder(folder);
        OleUninitialize();
    }

    std::string WriteDoc(const std::string& relative, int pages) {
        std::string path = folder + "\\" + relative;
        EXPECT_TRUE(testpdf::WriteFileBytes(path, testpdf::MakePdf(pages)));
        return path;
    }

    // Starts the test's viewer on a file and takes its automation object.
    void StartViewer(const std::string& file) {
        ASSERT_TRUE(program.Start(file, kWait));
        app = program.App();
    }

    // Hands another file to the running viewer, as a second start does.
    void OpenInViewer(const std::string& file) { ASSERT_TRUE(program.OpenAnother(file, kWait)); }

    // The document window object of the n-th open document (from 0).
    IDispatch* Doc(LONG n) { return program.Doc(n); }

    // taeprobe call TessarinHiLite Refresh NAME HEX; its result line.
    std::string Refresh(const std::string& name, const std::string& hex) {
        CChildProcess probe;
        EXPECT_TRUE(probe.Start(Quoted(BinFolder() + "taeprobe.exe") + " call TessarinHiLite Refresh " + Quoted(name) + " " + hex));
        std::string line;
        // The viewer answers the broker's call on its thread while this one waits.
        EXPECT_TRUE(probe.WaitForExit(kWait));
        std::vector<std::string> lines = probe.TakeLines();
        return lines.empty() ? std::string() : lines.back();
    }

    std::string folder;
    testviewer::ViewerInstallation program;
    IDispatch* app = nullptr;   // the viewer's, while it runs
};

} // namespace

TEST_F(EventsTest, TheViewerAnnouncesItselfReportsOpeningsAndTakesHitListsByFileName) {
    AnnouncementWindow announcements;
    CChildProcess listener;
    ASSERT_TRUE(listener.Start(Quoted(BinFolder() + "taeprobe.exe") + " listen AcroExchangeDoc 60"));
    std::string line;
    ASSERT_TRUE(listener.WaitForLine(line, kWait));
    ASSERT_EQ("ready", line);

    const std::string first = WriteDoc("docs\\Guide.pdf", 3);
    ASSERT_NO_FATAL_FAILURE(StartViewer(first));
    EXPECT_EQ("TAEvents32.api\tTESStaevents\t1\nTesszone32.api\tTESS_ZP\t1\n", CallText(app, viewer::kAppGetPlugins));
    EXPECT_TRUE(Contains(CallText(app, viewer::kAppGetMenuItems), "File\tTESS:InvokePrintZone\tPrint Zone...\t1\n"));
    ASSERT_TRUE(listener.WaitForLine(line, kWait));
    EXPECT_EQ("OnOpen " + first, line);
    ASSERT_TRUE(WaitFor([&] { return !announcements.announced.empty(); }));
    // The process announced is the viewer's.
    HANDLE announced = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, announcements.announced.back());
    ASSERT_TRUE(announced);
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    EXPECT_TRUE(QueryFullProcessImageNameA(announced, 0, image, &size));
    CloseHandle(announced);
    EXPECT_EQ(0, lstrcmpiA(image, (program.Folder() + "\\Acrobat.exe").c_str())) << image;

    // A second document of the same file name in another folder, opened later.
    const std::string second = WriteDoc("other\\guide.PDF", 5);
    ASSERT_NO_FATAL_FAILURE(OpenInViewer(second));
    ASSERT_TRUE(listener.WaitForLine(line, kWait));
    EXPECT_EQ("OnOpen " + second, line);
    ASSERT_EQ(2, CallLong(app, viewer::kAppGetNumAVDocs));
    IDispatch* docA = Doc(0);
    IDispatch* docB = Doc(1);
    ASSERT_TRUE(docA && docB);

    struct Case {
        const char* what;
        std::string name, hex;
        std::string typeA, bytesA;
    } cases[] = {
        // The file name decides, without regard to case or folder, forward slashes too; of two
        // documents of that name, the first the viewer enumerates takes the data.
        {"other case and folder", "C:/SOMEWHERE/ELSE/GUIDE.pdf", "3c686974732f3e", "xml", "<hits/>"},
        {"no such document", "C:\\docs\\Other.pdf", "41", "xml", "<hits/>"},
        {"empty data", first, "-", "xml", "<hits/>"},
        {"backslashes", first, "3c612f3e", "xml", "<a/>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("hr=0x00000000", Refresh(c.name, c.hex)) << c.what;
        EXPECT_EQ(c.typeA, CallText(docA, viewer::kAVDocGetAuxDataType)) << c.what;
        EXPECT_EQ(c.bytesA, Bytes(docA)) << c.what;
        EXPECT_EQ("", CallText(docB, viewer::kAVDocGetAuxDataType)) << c.what;
    }
    docA->Release();
    docB->Release();
    listener.Kill();
}

TEST_F(EventsTest, WithoutTheNewerTablesTheEventsPluginIsNotLoaded) {
    SetEnvironmentVariableA("TESS_VIEWER_MAX_TABLE_VERSION", "0x20003");
    ASSERT_NO_FATAL_FAILURE(StartViewer(WriteDoc("docs\\Older.pdf", 2)));
    SetEnvironmentVariableA("TESS_VIEWER_MAX_TABLE_VERSION", nullptr);
    EXPECT_EQ("Tesszone32.api\tTESS_ZP\t1\n", CallText(app, viewer::kAppGetPlugins));
    EXPECT_TRUE(Contains(CallText(app, viewer::kAppGetViewerLog),
                         "The plug-in TAEvents32.api was not loaded: it asks for \"AcroSupport\" 0x40000"))
        << CallText(app, viewer::kAppGetViewerLog);
}

// Print Zone in the viewer as the user meets it: a click on a bookmark that leads to no page says
// so at once, clears the zone shown before and leaves Print disabled; pressing it prints nothing.
TEST_F(EventsTest, PrintZoneRefusesABookmarkWithoutAPageAtTheClick) {
    const std::string path = folder + "\\docs\\Zones.pdf";
    ASSERT_TRUE(testpdf::WriteFileBytes(path, testpdf::MakeOutlinedPdf(12, {{1, "First", 0},
                                                                            {1, "Second", 4},
                                                                            {1, "No page", testpdf::kNoAction},
                                                                            {1, "Last", 9}})));
    // The viewer's message boxes are lines of its standard error, kept in a file.
    const std::string errors = folder + "\\errors.txt";
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    HANDLE err = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, err);
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, err);
    StartViewer(path);
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(err);
    ASSERT_TRUE(app);

    ASSERT_TRUE(CallBool(app, viewer::kAppExecuteMenuItem, {testdisp::Text(L"TESS:InvokePrintZone")}));
    // The dialog is there once shown: a window of that title is found while its controls are
    // still being made.
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = FindWindowA("#32770", "Print Zone")) != nullptr && IsWindowVisible(dialog); }));
    auto text = [&](int id) {
        char buf[256] = {};
        GetDlgItemTextA(dialog, id, buf, sizeof buf);
        return std::string(buf);
    };
    // The top-level rows, one item height each; a click on a row's label.
    HWND tree = GetDlgItem(dialog, 1037);
    const int height = (int)SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0), indent = (int)SendMessageA(tree, TVM_GETINDENT, 0, 0);
    auto click = [&](int row) {
        LPARAM at = MAKELPARAM(indent + 12, row * height + height / 2);
        PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(tree, WM_LBUTTONUP, 0, at);
    };
    ASSERT_GT(height, 0);
    click(0);
    EXPECT_TRUE(WaitFor([&] { return text(1028) == "Zone bounds:  1 - 5"; })) << text(1028);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1025)));
    click(2);
    EXPECT_TRUE(WaitFor([&] { return text(1028).empty(); })) << text(1028);
    EXPECT_EQ("", text(1029));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1025)));
    SendMessageA(GetDlgItem(dialog, 1025), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog, FindWindowA("#32770", "Print Zone"));
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(WaitFor([&] { return !FindWindowA("#32770", "Print Zone"); }));
    EXPECT_EQ("", CallText(app, viewer::kAppGetPrintRecords));

    std::string said;
    testpdf::ReadFileText(errors, said);
    EXPECT_TRUE(Contains(said, "This bookmark leads to no page")) << said;
    EXPECT_FALSE(Contains(said, "illegal page bounds")) << said;
}
