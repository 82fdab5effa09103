// Whole-program runs of Tessarin.exe: single instance, start-up and shut-down order as seen from
// outside (the viewer's limit, the splash, the announced viewer process, the saved placement).
#include <gtest/gtest.h>
#include "FakeSearchLibrary.h"
#include "SmtpPeer.h"
#include "ChildProcess.h"
#include "TestFiles.h"
#include "ComServers.h"
#include "automationkeys.h"
#include "../../tools/remote-list.h"
#include "../search/DialogDriver.h"
#include "dispatchcall.h"
#include "viewerauto.h"
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <prsht.h>
#include <tlhelp32.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

namespace {

// Commands of the main window's menu.
const WPARAM ID_QUERY_LINE_MODE_CMD = 32849;
const WPARAM ID_WORD_LIST_CMD = 32781;

const char kPrefs[] = "Software\\Kelvaro Works\\Tessarin\\Preferences";
const char kWindowState[] = "Software\\Kelvaro Works\\Tessarin\\WindowState";
const char kViewerKey[] = "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer";

std::string buildFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.rfind('\\'));
    return p.substr(0, p.rfind('\\')) + "\\";
}

// Keeps the values a test changes below one key and puts them back afterwards.
class SavedValues {
public:
    SavedValues(const char* key, std::vector<std::string> names) : m_key(key), m_names(std::move(names)) {
        for (const std::string& n : m_names) {
            BYTE buf[1024];
            DWORD type = 0, size = sizeof buf;
            bool present = RegGetValueA(HKEY_CURRENT_USER, key, n.c_str(), RRF_RT_ANY, &type, buf, &size) == 0;
            m_saved.push_back({present, type, std::vector<BYTE>(buf, buf + (present ? size : 0))});
        }
    }
    ~SavedValues() {
        HKEY h;
        bool any = false;
        for (const Value& v : m_saved) any = any || v.present;
        LONG rc = any ? RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr)
                      : RegOpenKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_ALL_ACCESS, &h);
        if (rc) return;
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_saved[i].present)
                RegSetValueExA(h, m_names[i].c_str(), 0, m_saved[i].type, m_saved[i].data.data(), (DWORD)m_saved[i].data.size());
            else
                RegDeleteValueA(h, m_names[i].c_str());
        }
        RegCloseKey(h);
    }

private:
    struct Value {
        bool present;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::string m_key;
    std::vector<std::string> m_names;
    std::vector<Value> m_saved;
};

void setString(const char* key, const char* name, const std::string& value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(), (DWORD)value.size() + 1);
}
void setDword(const char* key, const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}
bool readDword(const char* key, const char* name, DWORD& value) {
    DWORD size = sizeof value;
    return RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == 0;
}

struct Process {
    PROCESS_INFORMATION pi{};
    std::string errFile;
    Process(const std::string& exe, const std::string& errPath = std::string()) : errFile(errPath) {
        STARTUPINFOA si{sizeof si};
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE hErr = nullptr;
        if (!errFile.empty()) {
            hErr = CreateFileA(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdError = hErr;
            si.hStdOutput = hErr;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        }
        std::string cmd = "\"" + exe + "\"";
        CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (hErr) CloseHandle(hErr);
    }
    ~Process() {
        if (!pi.hProcess) return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    bool waitExit(DWORD ms) const { return WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0; }
    DWORD exitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }
    std::string errors() const {
        std::string text;
        HANDLE h = CreateFileA(errFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return text;
        char buf[4096];
        DWORD n;
        while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) text.append(buf, n);
        CloseHandle(h);
        return text;
    }
};

struct Find {
    DWORD pid;
    bool dialog;
    HWND found;
};
BOOL CALLBACK findWindow(HWND h, LPARAM l) {
    Find* f = reinterpret_cast<Find*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != f->pid || !IsWindowVisible(h)) return TRUE;
    char cls[64], title[128];
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, title, sizeof title);
    bool isDialog = strcmp(cls, "#32770") == 0;
    bool isTool = (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    if (f->dialog ? isDialog : (!isDialog && !isTool && strncmp(title, "Tessarin", 8) == 0)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND windowOf(const Process& p, bool dialog) {
    Find f{p.pi.dwProcessId, dialog, nullptr};
    EnumWindows(findWindow, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
HWND waitWindow(const Process& p, bool dialog, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (HWND h = windowOf(p, dialog)) return h;
        Sleep(50);
    }
    return nullptr;
}

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
        : m_prefs(kPrefs, {"DataSrc", "RootPath", "AutoAcroLookup", "HelperName", "Language", "ServerIP", "ServerPort",
                           "IsNear", "ServerDocTransferMode", "UserName", "AlternateAddress"}),
          m_viewerLimit(kViewerKey, {"MaxOpenDocuments"}),
          m_state(kWindowState, {"WPshowCmd", "WPrcNormalPositiontop", "WPrcNormalPositionbottom",
                                 "WPrcNormalPositionleft", "WPrcNormalPositionright"}) {}
    void SetUp() override {
        SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", "1");
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        m_library = libraryFolder();
        // A file of each test's own: a program still ending from an earlier test cannot hold it.
        static int runs = 0;
        m_errors = std::string(tmp) + "tess program tests stderr " + std::to_string(++runs);
        setDword(kPrefs, "DataSrc", 1);
        setString(kPrefs, "RootPath", m_library);
        setDword(kPrefs, "AutoAcroLookup", 0);
        setString(kPrefs, "HelperName", keeper());
        setString(kPrefs, "Language", "English");
        HKEY h;
        m_viewerKeyExisted = RegOpenKeyExA(HKEY_CURRENT_USER, kViewerKey, 0, KEY_READ, &h) == 0;
        if (m_viewerKeyExisted) RegCloseKey(h);
        RegCreateKeyExA(HKEY_CURRENT_USER, kViewerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        RegDeleteValueA(h, "MaxOpenDocuments");
        RegCloseKey(h);
    }
    void TearDown() override {
        if (!m_viewerKeyExisted) RegDeleteTreeA(HKEY_CURRENT_USER, kViewerKey);
        DeleteFileA(m_errors.c_str());
        // Tessarin ends the viewers it started when it exits, and a test may kill one: their
        // automation class must not outlive them for the tests that come after.
        testcom::ForgetDeadServers();
    }
    // A small library of two collections built with the collection builder, once for all tests.
    static std::string libraryFolder() {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        return std::string(tmp) + "tess program tests";
    }
    static void SetUpTestSuite() {
        std::string root = libraryFolder();
        testfiles::RemoveTree(root);
        CreateDirectoryA(root.c_str(), nullptr);
        std::string sources = root + " sources";
        CreateDirectoryA(sources.c_str(), nullptr);
        struct Source {
            const char* collection; const char* file; const char* number; const char* title; const char* product;
            const char* type; const char* body;
        };
        // The LX4 manual's hits stand on its pages 1 and 3 (form feeds separate the pages).
        const Source docs[] = {
            {"guides", "lx4.txt", "KW-1035", "LX4 User Manual", "LX4", "Manual",
             "Check the battery pack before use.\fTorque values for the cover.\fThe battery lasts a year. Charge the battery."},
            {"guides", "om9.txt", "KW-2040", "OM9 Installation Guide", "OM9", "Guide", "Mount the bracket. The battery is in the base."},
            {"guides", "p200.txt", "KW-3001", "P200 Technical Reference", "P200", "Reference", "Torque values for the probe cable."},
            {"guides", "qs.txt", "KW-4100", "QS Maintenance Guide", "QS", "Guide", "Clean the sensor window every month."},
            {"notes", "rel10.txt", "RN-10", "Release Notes 1.0", "LX4", "Notes", "The battery gauge reads correctly now."},
            {"notes", "rel11.txt", "RN-11", "Release Notes 1.1", "OM9", "Notes", "Faster start-up."},
        };
        for (const char* collection : {"guides", "notes"}) {
            std::string args = std::string(" --kit ") + (strcmp(collection, "guides") == 0 ? "3" : "2") + " --root \"" + root +
                               "\" --collection " + collection + " --title \"" + collection + " title\"";
            for (const Source& d : docs) {
                if (strcmp(d.collection, collection) != 0) continue;
                std::string path = sources + "\\" + d.file;
                std::string text = std::string("DocumentNumber: ") + d.number + "\r\nDocumentRevision: A\r\nDocumentTitle: " +
                                   d.title + "\r\nProductName: " + d.product + "\r\nDocumentType: " + d.type + "\r\n\r\n" +
                                   d.body + "\r\n";
                HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                DWORD n = 0;
                WriteFile(h, text.data(), (DWORD)text.size(), &n, nullptr);
                CloseHandle(h);
                args += " \"" + path + "\"";
            }
            std::string exe = buildFolder() + "bin\\mkcoll.exe";
            std::string cmd = "\"" + exe + "\"" + args;
            STARTUPINFOA si{sizeof si};
            PROCESS_INFORMATION pi{};
            ASSERT_TRUE(CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
            WaitForSingleObject(pi.hProcess, 60000);
            DWORD code = 1;
            GetExitCodeProcess(pi.hProcess, &code);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
            ASSERT_EQ(0u, code) << cmd;
        }
        testfiles::RemoveTree(sources);
    }
    static void TearDownTestSuite() { testfiles::RemoveTree(libraryFolder()); }
    static std::string tessarin() { return buildFolder() + "bin\\Tessarin.exe"; }
    static std::string keeper() { return buildFolder() + "tools\\desktopkeeper.exe"; }
    // Cancels the start-up's collection dialog, then closes the main window.
    static void closeProgram(const Process& p) {
        if (HWND dlg = waitWindow(p, true, 10000)) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        Sleep(300);
        if (HWND main = windowOf(p, false)) PostMessageA(main, WM_CLOSE, 0, 0);
    }
    // Server mode against the fake document server of the test.
    static void useServer(const FakeDocServer& server) {
        setDword(kPrefs, "DataSrc", 0);
        setString(kPrefs, "ServerIP", "127.0.0.1");
        setString(kPrefs, "ServerPort", server.PortText());
    }

    SavedValues m_prefs;
    SavedValues m_viewerLimit;
    SavedValues m_state;
    bool m_viewerKeyExisted = false;
    std::string m_library;
    std::string m_errors;
};

TEST_F(ProgramTest, StartsBehindTheSplashAndShutsDownInOrder) {
    Process viewer(keeper());
    ASSERT_TRUE(viewer.pi.hProcess);
    Process app(tessarin(), m_errors);
    HWND main = waitWindow(app, false, 15000);
    ASSERT_TRUE(main) << app.errors();
    DWORD shown = GetTickCount();
    // While the splash is up the main window is disabled and the viewer's limit is 10.
    bool disabled = false;
    for (int i = 0; i < 60 && !disabled; ++i, Sleep(50)) disabled = !IsWindowEnabled(main);
    EXPECT_TRUE(disabled);
    DWORD limit = 0;
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(10u, limit);
    PostMessageA(main, RegisterWindowMessageA("Tessarin Please Kill Me"), viewer.pi.dwProcessId, 0);

    // The collection dialog follows the splash, five seconds after the main window appeared.
    HWND dlg = waitWindow(app, true, 15000);
    ASSERT_TRUE(dlg) << app.errors();
    EXPECT_GE(GetTickCount() - shown, 4000u);
    EXPECT_TRUE(windowOf(app, false));

    // Quitting while minimised stores the restore command.
    ShowWindow(main, SW_MINIMIZE);
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    DWORD showCmd = 0;
    EXPECT_TRUE(readDword(kWindowState, "WPshowCmd", showCmd));
    EXPECT_EQ((DWORD)SW_RESTORE, showCmd);
    EXPECT_TRUE(viewer.waitExit(1000));
    EXPECT_EQ(0xFAFBFCFDu, viewer.exitCode());
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(20u, limit);
    DWORD top = 0;
    EXPECT_TRUE(readDword(kWindowState, "WPrcNormalPositiontop", top));
    EXPECT_EQ(std::string(), app.errors());
}

// The floating tool bar's frame: a top-level tool window of the process.
BOOL CALLBACK findToolWindow(HWND h, LPARAM l) {
    Find* f = reinterpret_cast<Find*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == f->pid && IsWindowVisible(h) && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND floatingFrameOf(const Process& p) {
    Find f{p.pi.dwProcessId, false, nullptr};
    EnumWindows(findToolWindow, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

TEST_F(ProgramTest, PlacementIsRestoredAndTheToolBarFloatsAndDocksAgain) {
    setDword(kWindowState, "WPshowCmd", SW_SHOWNORMAL);
    setDword(kWindowState, "WPrcNormalPositionleft", 40);
    setDword(kWindowState, "WPrcNormalPositiontop", 30);
    setDword(kWindowState, "WPrcNormalPositionright", 840);
    setDword(kWindowState, "WPrcNormalPositionbottom", 630);
    Process app(tessarin(), m_errors);
    HWND main = waitWindow(app, false, 15000);
    ASSERT_TRUE(main) << app.errors();
    WINDOWPLACEMENT wp{sizeof wp};
    GetWindowPlacement(main, &wp);
    EXPECT_EQ(40, wp.rcNormalPosition.left);
    EXPECT_EQ(30, wp.rcNormalPosition.top);
    EXPECT_EQ(840, wp.rcNormalPosition.right);
    EXPECT_EQ(630, wp.rcNormalPosition.bottom);
    EXPECT_FALSE(IsIconic(main));
    ASSERT_TRUE(waitWindow(app, true, 15000));   // start-up done

    HWND bar = FindWindowExA(main, nullptr, "ToolbarWindow32", nullptr);
    ASSERT_TRUE(bar);
    RECT r;
    GetClientRect(bar, &r);
    LPARAM empty = MAKELPARAM(r.right - 4, r.bottom / 2), below = MAKELPARAM(r.right - 4, r.bottom + 200);
    // Dragged by its background below the frame's top band, the bar floats in a frame of its own
    // with the large buttons; a double click on that frame's caption docks it again.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, empty);
    SendMessageA(bar, WM_LBUTTONUP, 0, below);
    HWND floating = floatingFrameOf(app);
    ASSERT_TRUE(floating);
    EXPECT_EQ(floating, GetAncestor(bar, GA_ROOT));
    EXPECT_EQ(MAKELONG(31, 29), (DWORD)SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0));
    EXPECT_TRUE(GetWindowLongA(floating, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SendMessageA(floating, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    EXPECT_EQ(nullptr, floatingFrameOf(app));
    EXPECT_EQ(main, GetParent(bar));
    EXPECT_EQ(MAKELONG(23, 22), (DWORD)SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, SecondStartWaitsUntilTheFirstHasShutDown) {
    Process first(tessarin(), m_errors);
    ASSERT_TRUE(waitWindow(first, false, 15000));
    Process second(tessarin());
    Sleep(2000);
    EXPECT_FALSE(second.waitExit(0));
    EXPECT_EQ(nullptr, windowOf(second, false));
    closeProgram(first);
    ASSERT_TRUE(first.waitExit(15000));
    ASSERT_TRUE(waitWindow(second, false, 15000));
    closeProgram(second);
    EXPECT_TRUE(second.waitExit(15000));
}

TEST_F(ProgramTest, AStartLeftBehindByAnEndedInstanceProceedsAndCancelledLogInEndsIt) {
    {
        // An instance that ends without shutting down leaves its start-up mutex abandoned.
        Process first(tessarin());
        ASSERT_TRUE(waitWindow(first, false, 15000));
        TerminateProcess(first.pi.hProcess, 1);
        ASSERT_TRUE(first.waitExit(5000));
    }
    setDword(kPrefs, "DataSrc", 0);
    Process second(tessarin(), m_errors);
    ASSERT_TRUE(waitWindow(second, false, 15000));
    // In server mode the log-in dialog follows the splash; Cancel ends the program.
    HWND login = waitWindow(second, true, 15000);
    ASSERT_TRUE(login);
    char title[64];
    GetWindowTextA(login, title, sizeof title);
    EXPECT_EQ(std::string("Log In to the Document Server"), title);
    PostMessageA(login, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(second.waitExit(15000)) << second.errors();
    EXPECT_EQ(nullptr, windowOf(second, false));
}

// Finds a visible dialog of the process by its title.
HWND waitDialogTitled(const Process& p, const char* title, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        HWND h = windowOf(p, true);
        char text[128] = "";
        if (h) GetWindowTextA(h, text, sizeof text);
        if (h && strcmp(text, title) == 0) return h;
        Sleep(50);
    }
    return nullptr;
}

TEST_F(ProgramTest, LogInInServerModeSendsTheUsersPairAndGoesOnToTheCollections) {
    // The request texts are the program's own strings, not the language library's: the log-in
    // must reach the server with exactly the pair the user typed.
    FakeDocServer server;
    FakeSearchLibrary library;
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    Process app(tessarin(), m_errors);
    HWND login = waitDialogTitled(app, "Log In to the Document Server", 20000);
    ASSERT_TRUE(login) << app.errors();
    SetDlgItemTextA(login, 1022, "USER");
    SetDlgItemTextA(login, 1023, "PASSWORD");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(login, IDOK)));
    PostMessageA(login, WM_COMMAND, IDOK, 0);

    EXPECT_TRUE(waitDialogTitled(app, "Open Collections", 15000)) << app.errors();
    std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("5223;USER;PASSWORD;", requests.front().text);
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("not accepted")) << app.errors();
}

// A message box of the process whose text is TEXT, once it shows.
HWND waitMessageBox(const Process& p, const char* text, DWORD ms) {
    struct Look {
        DWORD pid;
        const char* text;
        HWND found;
    } look{p.pi.dwProcessId, text, nullptr};
    for (DWORD waited = 0; waited < ms && !look.found; waited += 50, Sleep(50)) {
        EnumWindows([](HWND h, LPARAM l) -> BOOL {
            Look* look = reinterpret_cast<Look*>(l);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            char cls[64] = "";
            GetClassNameA(h, cls, sizeof cls);
            if (pid != look->pid || strcmp(cls, "#32770") != 0 || !IsWindowVisible(h)) return TRUE;
            for (HWND child = GetWindow(h, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (controlTextOf(child) == look->text) look->found = h;
            return look->found ? FALSE : TRUE;
        }, reinterpret_cast<LPARAM>(&look));
    }
    return look.found;
}

// What a task manager's End Task sends to a program: a close request to each of its windows
// (taskkill without /f).
DWORD endTask(const Process& p) {
    CChildProcess taskkill;
    DWORD code = 99;
    if (taskkill.Start("taskkill.exe /pid " + std::to_string(p.pi.dwProcessId))) taskkill.WaitForExit(30000, &code);
    return code;
}

TEST_F(ProgramTest, ACloseRequestWhileAStartUpBoxOrDialogIsUpEndsTheProgramCleanlyAfterIt) {
    // A library whose collection list is empty: the collection dialog says so in a message box.
    const std::string empty = m_library + " empty";
    CreateDirectoryA(empty.c_str(), nullptr);
    CreateDirectoryA((empty + "\\collect").c_str(), nullptr);
    CloseHandle(CreateFileA((empty + "\\collect\\mount.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Real boxes, as the user sees them.
    SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", nullptr);

    struct Case {
        const char* what;
        std::string root;
        std::function<HWND(const Process&)> shown;
    };
    const Case cases[] = {
        {"the message of an empty collection list", empty,
         [](const Process& app) { return waitMessageBox(app, "The local collection list holds no collection.", 20000); }},
        {"the collection dialog", m_library,
         [](const Process& app) { return waitDialogTitled(app, "Open Collections", 20000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setString(kPrefs, "RootPath", c.root);
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kViewerKey, "MaxOpenDocuments");
        Process app(tessarin(), m_errors);
        ASSERT_TRUE(c.shown(app)) << app.errors();
        EXPECT_EQ(0u, endTask(app));
        // The close request closes the box or dialog too; the program then ends as a normal exit
        // does, the viewer's limit put back.
        ASSERT_TRUE(app.waitExit(20000)) << app.errors();
        EXPECT_EQ(0u, app.exitCode()) << app.errors();
        DWORD limit = 0;
        EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
        EXPECT_EQ(20u, limit);
    }
    testfiles::RemoveTree(empty);
}

TEST_F(ProgramTest, ALanguageWithoutLibraryEndsTheStartWithItsMessage) {
    setString(kPrefs, "Language", "german");
    Process app(tessarin(), m_errors);
    ASSERT_TRUE(app.waitExit(15000));
    EXPECT_EQ(nullptr, windowOf(app, false));
    EXPECT_NE(std::string::npos, app.errors().find("message 6009: Cannot verify the German resource library."))
        << app.errors();
    DWORD limit = 0;
    EXPECT_TRUE(readDword(kViewerKey, "MaxOpenDocuments", limit));
    EXPECT_EQ(20u, limit);
}

TEST_F(ProgramTest, ALibraryThatCannotBeLoadedEndsTheStartWithItsMessage) {
    // A copy of the English library that serves "Testlan" and is built for another machine: its
    // version block reads, but it does not load.
    std::string bin = buildFolder() + "bin\\";
    HANDLE h = CreateFileA((bin + "TessEnu.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::vector<char> bytes(GetFileSize(h, nullptr));
    DWORD n = 0;
    ReadFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(h);
    const char english[] = "E\0n\0g\0l\0i\0s\0h\0\0";
    const char testlan[] = "T\0e\0s\0t\0l\0a\0n\0\0";
    auto it = std::search(bytes.begin(), bytes.end(), english, english + sizeof english - 1);
    ASSERT_NE(bytes.end(), it);
    std::copy(testlan, testlan + sizeof testlan - 1, it);
    DWORD peOffset = *reinterpret_cast<DWORD*>(&bytes[0x3C]);
    *reinterpret_cast<WORD*>(&bytes[peOffset + 4]) = IMAGE_FILE_MACHINE_I386;
    std::string bad = bin + "TessTestlan.dll";
    h = CreateFileA(bad.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
    CloseHandle(h);

    setString(kPrefs, "Language", "TESTLAN");
    {
        Process app(tessarin(), m_errors);
        ASSERT_TRUE(app.waitExit(15000));
        EXPECT_NE(std::string::npos, app.errors().find("message 6010: Cannot load the resource library \"Testlan\"."))
            << app.errors();
    }
    DeleteFileA(bad.c_str());
}

// ------------------------------------------------------------------ searching

// The browser form of the program's main window: the parent of its first search term.
HWND formOf(HWND main) {
    HWND found = nullptr;
    EnumChildWindows(main, [](HWND h, LPARAM l) -> BOOL {
        if (GetDlgCtrlID(h) != 1022) return TRUE;
        *reinterpret_cast<HWND*>(l) = GetParent(h);
        return FALSE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string textOf(HWND h) {
    char buf[512] = "";
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

struct Browser {
    HWND form = nullptr;
    HWND list() const { return GetDlgItem(form, 1055); }
    int rows() const { return (int)SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0); }
    std::string status() const { return textOf(GetDlgItem(form, 1040)); }
    std::string cell(int row, int column) const {
        char buf[256] = "";
        remote_item_text(list(), row, column, buf, sizeof buf);
        return buf;
    }
    // The row of the listed document with the title, or -1.
    int rowTitled(const std::string& title) const {
        for (int i = 0; i < rows(); ++i)
            if (cell(i, 3) == title) return i;
        return -1;
    }
    bool idle() const {
        HWND button = GetDlgItem(form, 1052);
        return textOf(button) == "&Search" && IsWindowEnabled(button);
    }
    // Waits until the status line reads the text and the form is idle again.
    bool waitStatus(const std::string& text, DWORD ms = 30000) const {
        for (DWORD waited = 0; waited < ms; waited += 100, Sleep(100))
            if (idle() && status() == text) return true;
        return false;
    }
    // Types the term into the first row and presses Search; returns once the search has ended.
    void search(const char* term) const {
        SendMessageA(GetDlgItem(form, 1022), WM_SETTEXT, 0, (LPARAM)term);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(form, 1052), SMTO_NORMAL,
                            60000, &result);
    }
};

// Chooses every collection of the start-up's collection dialog; the browser once they are listed.
Browser chooseAllCollections(const Process& app, std::vector<std::string>* rows = nullptr) {
    Browser b;
    HWND dlg = waitDialogTitled(app, "Open Collections", 20000);
    if (!dlg) return b;
    HWND list = GetDlgItem(dlg, 1021);
    int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; rows && i < n; ++i) {
        char buf[128] = "";
        remote_item_text(list, i, 0, buf, sizeof buf);
        rows->push_back(buf);
    }
    remote_select_all(list);
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    b.form = formOf(windowOf(app, false));
    return b;
}

// Chooses every collection and waits until the whole sample library is listed; a browser without
// form, and the test marked failed, when either step did not come.
Browser listWholeLibrary(const Process& app, std::vector<std::string>* rows = nullptr) {
    Browser b = chooseAllCollections(app, rows);
    if (!b.form) {
        ADD_FAILURE() << "no browser form\n" << app.errors();
    } else if (!b.waitStatus("All 6 documents listed in 2 collections")) {
        ADD_FAILURE() << "not listed: " << b.status() << "\n" << app.errors();
        b.form = nullptr;
    }
    return b;
}

// Logs in to the document server as USER with PASSWORD once the log-in dialog shows, then
// chooses every collection; the browser once they are listed (no form when a step failed).
Browser logInAndChooseAll(const Process& app) {
    HWND login = waitDialogTitled(app, "Log In to the Document Server", 20000);
    if (!login) return Browser();
    SetDlgItemTextA(login, 1022, "USER");
    SetDlgItemTextA(login, 1023, "PASSWORD");
    PostMessageA(login, WM_COMMAND, IDOK, 0);
    return chooseAllCollections(app);
}

// Whether every control of the form lies wholly inside the form's visible client area.
std::string controlsOutside(HWND form) {
    RECT client;
    GetClientRect(form, &client);
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::string outside;
    for (int id : {1022, 1023, 1024, 1025, 1043, 1044, 1046, 1045, 1047, 1048, 1049, 1052, 1050, 1051, 1040, 1034, 1035, 1055}) {
        RECT r;
        GetWindowRect(GetDlgItem(form, id), &r);
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            outside += std::to_string(id) + " ";
    }
    return outside;
}

TEST_F(ProgramTest, LocalSearchListsRankedDocumentsThatSortByColumn) {
    Process app(tessarin(), m_errors);
    std::vector<std::string> collections;
    Browser b = chooseAllCollections(app, &collections);
    ASSERT_TRUE(b.form) << app.errors();
    EXPECT_EQ((std::vector<std::string>{"guides", "notes"}), collections);
    ASSERT_TRUE(b.waitStatus("All 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ(6, b.rows());
    // Every row, button and the status line show, in the default window and maximised.
    EXPECT_EQ("", controlsOutside(b.form));
    HWND main = windowOf(app, false);
    ShowWindow(main, SW_MAXIMIZE);
    Sleep(300);
    EXPECT_EQ("", controlsOutside(b.form));
    ShowWindow(main, SW_RESTORE);

    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    ASSERT_EQ(3, b.rows());
    // Each collection's documents by falling score, with their columns.
    EXPECT_EQ("guides", b.cell(0, 4));
    EXPECT_EQ("guides", b.cell(1, 4));
    EXPECT_EQ("notes", b.cell(2, 4));
    EXPECT_GE(atof(b.cell(0, 0).c_str()), atof(b.cell(1, 0).c_str()));
    EXPECT_EQ("RN-10", b.cell(2, 1));
    EXPECT_EQ("A", b.cell(2, 2));
    EXPECT_EQ("Release Notes 1.0", b.cell(2, 3));
    EXPECT_NE(b.cell(0, 3), b.cell(1, 3));

    // A click on the title's header sorts the rows by title.
    HWND header = (HWND)SendMessageA(b.list(), LVM_GETHEADER, 0, 0);
    int x = 0;
    for (int c = 0; c < 3; ++c) x += (int)SendMessageA(b.list(), LVM_GETCOLUMNWIDTH, c, 0);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 10, 5));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x + 10, 5));
    Sleep(200);
    EXPECT_EQ("LX4 User Manual", b.cell(0, 3));
    EXPECT_EQ("OM9 Installation Guide", b.cell(1, 3));
    EXPECT_EQ("Release Notes 1.0", b.cell(2, 3));

    // A search that finds nothing says so, and the form stays usable.
    b.search("zzyzx");
    ASSERT_TRUE(b.waitStatus("0 of 6 documents listed in 2 collections")) << b.status();
    EXPECT_NE(std::string::npos, app.errors().find("message 5059: No documents were found.")) << app.errors();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(b.form, 1022)));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(ProgramTest, ServerSearchPagesStopsAndReportsAFailedRequest) {
    FakeDocServer server;
    FakeSearchLibrary library;
    library.documents = {{"manuals", 250}, {"notes", 3}};
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 253 documents listed in 2 collections")) << b.status() << app.errors();

    // Pages of 100 follow one another; the query goes with each of them.
    auto pages = [&](const std::string& query) {
        std::vector<std::string> starts;
        for (const RecordedRequest& r : server.Requests()) {
            std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
            if (f[0] == "5301" && f.size() > 20 && f.back() == query) starts.push_back(f[2] + "@" + f[6]);
        }
        return starts;
    };
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "manuals@101", "manuals@201", "notes@1"}), pages(""));
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 253 documents listed in 2 collections")) << b.status();
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "manuals@101", "manuals@201", "notes@1"}), pages("(<MANY>oil)"));
    EXPECT_EQ("manuals", b.cell(0, 4));
    EXPECT_EQ("Document 1", b.cell(0, 3));

    // Stop while the first page is awaited: that page is listed, nothing more is asked for.
    library.pageDelayMs = 500;
    HWND form = b.form;
    library.onFirstPage = [form] {
        PostMessageA(form, WM_COMMAND, MAKEWPARAM(1052, BN_CLICKED), (LPARAM)GetDlgItem(form, 1052));
    };
    b.search("pump");
    ASSERT_TRUE(b.waitStatus("100 of 253 documents listed in 2 collections")) << b.status();
    EXPECT_EQ((std::vector<std::string>{"manuals@1"}), pages("(<MANY>pump)"));
    library.onFirstPage = nullptr;
    library.pageDelayMs = 0;

    // A request that fails is a failure, not "nothing found".
    library.failPages = true;
    b.search("valve");
    ASSERT_TRUE(b.waitStatus("The search failed: a request to the search service was not answered. Documents listed so far "
                             "may be incomplete.")) << b.status() << app.errors();
    EXPECT_NE(std::string::npos, app.errors().find("message 5191: The search failed")) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message 5059")) << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// ------------------------------------------------------------------ preferences and mail

std::string readString(const char* key, const char* name) {
    char buf[512] = "";
    DWORD size = sizeof buf;
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buf, &size)) return "<missing>";
    return buf;
}

void clickButton(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id)); }

// Types into an edit of another process's dialog; a multi-line edit is told of it as typing does.
void typeInto(HWND dlg, int id, const char* text) {
    HWND edit = GetDlgItem(dlg, id);
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)text);
    if (GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE) SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)edit);
}

// The program's preferences sheet, shown by its command; the page of the given index.
HWND openPreferences(const Process& app) {
    PostMessageA(windowOf(app, false), WM_COMMAND, 32783, 0);
    return waitDialogTitled(app, "Preferences", 10000);
}
HWND showPage(HWND sheet, int index) {
    SendMessageA(sheet, PSM_SETCURSEL, index, 0);
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

bool waitFor(const std::function<bool()>& done, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 100, Sleep(100))
        if (done()) return true;
    return false;
}

TEST_F(ProgramTest, PreferencesShowFourPagesAndAskBeforeAChangeClearsTheListedDocuments) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    HWND tab = FindWindowExA(sheet, nullptr, "SysTabControl32", nullptr);
    EXPECT_EQ(4, (int)SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    EXPECT_GE((int)SendMessageA(GetDlgItem(showPage(sheet, 3), 1002), LB_GETCOUNT, 0, 0), 1);

    // Another library folder would clear the listed documents: the sheet asks first, and comes
    // back when the answer is Cancel.
    typeInto(showPage(sheet, 0), 1103, (m_library + " elsewhere").c_str());
    clickButton(sheet, IDOK);
    ASSERT_TRUE(waitFor([&] { return app.errors().find("message 5096: ") != std::string::npos; }, 10000)) << app.errors();
    HWND again = nullptr;
    ASSERT_TRUE(waitFor([&] { again = waitDialogTitled(app, "Preferences", 100); return again && again != sheet; }, 10000));
    clickButton(again, IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(windowOf(app, false)) != FALSE; }, 10000));
    EXPECT_EQ(m_library, readString(kPrefs, "RootPath"));
    EXPECT_EQ(6, b.rows());
    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// A language library beside the program that serves "Testlan": a copy of the English one.
class TestlanLibrary {
public:
    TestlanLibrary() : m_path(buildFolder() + "bin\\TessTestlan.dll") {
        std::string bytes = readFile(buildFolder() + "bin\\TessEnu.dll");
        auto utf16 = [](const char* t) { std::string s; for (; *t; ++t) s += std::string(1, *t) + '\0'; return s; };
        size_t value = bytes.find(utf16("English"), bytes.find(utf16("InternalName")));
        if (value != std::string::npos) bytes.replace(value, 14, utf16("Testlan"));
        writeFile(m_path, bytes);
    }
    ~TestlanLibrary() { DeleteFileA(m_path.c_str()); }
private:
    static std::string readFile(const std::string& path) {
        std::string text;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char buf[65536];
        DWORD n;
        while (h != INVALID_HANDLE_VALUE && ReadFile(h, buf, sizeof buf, &n, nullptr) && n) text.append(buf, n);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        return text;
    }
    static void writeFile(const std::string& path, const std::string& bytes) {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, nullptr);
        CloseHandle(h);
    }
    std::string m_path;
};

// The main window of a Tessarin other than the given process's, and that process's id.
HWND otherTessarin(DWORD notPid, DWORD* pid) {
    struct Search { DWORD notPid; HWND found; } s{notPid, nullptr};
    EnumWindows([](HWND h, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        char cls[64], title[128];
        GetClassNameA(h, cls, sizeof cls);
        GetWindowTextA(h, title, sizeof title);
        if (owner == s->notPid || !IsWindowVisible(h) || strcmp(cls, "#32770") == 0 || strncmp(title, "Tessarin", 8) != 0 ||
            (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            return TRUE;
        s->found = h;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&s));
    if (s.found) GetWindowThreadProcessId(s.found, pid);
    return s.found;
}

bool processHasModule(DWORD pid, const char* name) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snap == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32 me{sizeof me};
    bool found = false;
    for (BOOL ok = Module32First(snap, &me); ok && !found; ok = Module32Next(snap, &me)) found = _stricmp(me.szModule, name) == 0;
    CloseHandle(snap);
    return found;
}

TEST_F(ProgramTest, AChangeOfLanguageRestartsTheProgramInTheNewLanguage) {
    TestlanLibrary testlan;
    // Real message boxes: the restart question is answered by its OK button.
    SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", nullptr);
    Process app(tessarin(), m_errors);
    HWND collections = waitDialogTitled(app, "Open Collections", 20000);
    ASSERT_TRUE(collections);
    PostMessageA(collections, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(windowOf(app, false)) != FALSE; }, 10000));
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet);
    HWND page = showPage(sheet, 3);
    HWND list = GetDlgItem(page, 1002);
    ASSERT_EQ(2, (int)SendMessageA(list, LB_GETCOUNT, 0, 0));   // English, Testlan (sorted)
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1002, LBN_SELCHANGE), (LPARAM)list);
    clickButton(sheet, IDOK);
    HWND question = waitDialogTitled(app, "Tessarin", 10000);
    ASSERT_TRUE(question);
    PostMessageA(question, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(app.waitExit(20000));
    EXPECT_EQ("Testlan", readString(kPrefs, "Language"));

    DWORD pid = 0;
    HWND restarted = nullptr;
    ASSERT_TRUE(waitFor([&] { return (restarted = otherTessarin(app.pi.dwProcessId, &pid)) != nullptr; }, 20000));
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    EXPECT_TRUE(processHasModule(pid, "TessTestlan.dll"));
    // The restarted program goes through its start-up as usual: cancel the collections, close.
    HWND dlg = nullptr;
    waitFor([&] {
        dlg = nullptr;
        EnumThreadWindows(GetWindowThreadProcessId(restarted, nullptr), [](HWND h, LPARAM l) -> BOOL {
            char cls[16];
            GetClassNameA(h, cls, sizeof cls);
            if (strcmp(cls, "#32770") == 0 && IsWindowVisible(h)) *reinterpret_cast<HWND*>(l) = h;
            return TRUE;
        }, reinterpret_cast<LPARAM>(&dlg));
        return dlg != nullptr;
    }, 20000);
    if (dlg) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    Sleep(500);
    PostMessageA(restarted, WM_CLOSE, 0, 0);
    bool ended = WaitForSingleObject(process, 15000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(process, 1);
    CloseHandle(process);
    EXPECT_TRUE(ended);
}

TEST_F(ProgramTest, TheNearDistanceOfThePreferencesReachesTheQueryAndACommentIsMailedThroughSmtp) {
    FakeDocServer server;
    FakeSearchLibrary library;
    library.documents = {{"manuals", 3}, {"notes", 2}};
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);
    setString(kPrefs, "IsNear", "8");
    SmtpPeer peer;
    MailService service(peer.Port());
    char mapi[16];
    GetProfileStringA("MAIL", "MAPI", "<none>", mapi, sizeof mapi);
    WriteProfileStringA("MAIL", "MAPI", "0");

    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 5 documents listed in 2 collections")) << b.status() << app.errors();

    // The search options: a near distance of 3, applied and kept.
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    typeInto(showPage(sheet, 1), 1022, "3");
    clickButton(sheet, 0x3021);   // Apply
    clickButton(sheet, IDOK);
    // Saved once the sheet is gone.
    ASSERT_TRUE(waitFor([&] { return readString(kPrefs, "IsNear") == "3"; }, 10000)) << app.errors();
    HWND connector = GetDlgItem(b.form, 1043);
    SendMessageA(connector, CB_SETCURSEL, 2, 0);   // NEAR
    SendMessageA(b.form, WM_COMMAND, MAKEWPARAM(1043, CBN_SELCHANGE), (LPARAM)connector);
    SendMessageA(GetDlgItem(b.form, 1023), WM_SETTEXT, 0, (LPARAM) "pump");
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 5 documents listed in 2 collections")) << b.status();
    bool nearThree = false;
    for (const RecordedRequest& r : server.Requests()) nearThree = nearThree || r.text.find("oil<NEAR/3> <MANY>pump") != std::string::npos;
    EXPECT_TRUE(nearThree);

    // A comment on the first listed document, to an address the user types.
    std::string title = b.cell(0, 3);
    ASSERT_TRUE(remote_select_row(b.list(), 0, 1));
    PostMessageA(windowOf(app, false), WM_COMMAND, 32845, 0);
    HWND server_ = waitDialogTitled(app, "Mail Server", 10000);
    ASSERT_TRUE(server_) << app.errors();
    typeInto(server_, 1005, "127.0.0.1");
    clickButton(server_, IDOK);
    HWND form = waitDialogTitled(app, "Mail a Comment", 10000);
    ASSERT_TRUE(form) << app.errors();
    typeInto(form, 1000, "user@example.com");
    typeInto(form, 1003, "Please check page 2.");
    SendDlgItemMessageA(form, 1135, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(form, 1137, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(1137, BN_CLICKED), (LPARAM)GetDlgItem(form, 1137));
    typeInto(form, 1004, "dev@example.com");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form, IDOK)));
    clickButton(form, IDOK);
    ASSERT_TRUE(waitFor([&] { return !peer.Messages().empty(); }, 15000)) << app.errors();
    std::string message = peer.Messages()[0];
    EXPECT_NE(std::string::npos, message.find("To: <dev@example.com>\r\n")) << message;
    EXPECT_NE(std::string::npos, message.find("Subject: " + title + "\r\n")) << message;
    EXPECT_NE(std::string::npos, message.find("\r\n\r\nTessarin user:  user@example.com\r\nCollection: manuals\r\n")) << message;
    EXPECT_NE(std::string::npos, message.find("Comment:\r\nPlease check page 2.\r\n")) << message;
    EXPECT_FALSE(peer.BareLineFeedSeen());
    ASSERT_TRUE(waitFor([&] { return readString(kPrefs, "UserName") == "user@example.com"; }, 5000));
    EXPECT_EQ("dev@example.com", readString(kPrefs, "AlternateAddress"));

    // A server that answers the next comment with a reply line without end: the user is told at
    // once, and the program stays usable.
    peer.GiveBadReply(SmtpPeer::BadReply::EndlessLine, ".");
    PostMessageA(windowOf(app, false), WM_COMMAND, 32845, 0);
    form = waitDialogTitled(app, "Mail a Comment", 10000);
    ASSERT_TRUE(form) << app.errors();
    typeInto(form, 1003, "And page 3.");
    SendDlgItemMessageA(form, 1135, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(form, 1137, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(1137, BN_CLICKED), (LPARAM)GetDlgItem(form, 1137));
    typeInto(form, 1004, "dev@example.com");
    clickButton(form, IDOK);
    ASSERT_TRUE(waitFor([&] { return app.errors().find("message 5199: ") != std::string::npos; }, 5000)) << app.errors();
    ASSERT_TRUE(waitFor([&] { return peer.Messages().size() == 2; }, 5000));
    EXPECT_NE(std::string::npos, peer.Messages()[1].find("Comment:\r\nAnd page 3.\r\n"));
    b.search("oil");
    EXPECT_TRUE(b.waitStatus("All 5 documents listed in 2 collections", 10000)) << b.status();

    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    WriteProfileStringA("MAIL", "MAPI", strcmp(mapi, "<none>") ? mapi : nullptr);
}

// ------------------------------------------------------------------ query helpers

const int kQueryLine = 1053;

// Posts characters to an edit of the program, one message each, as the keyboard would.
void typeInto(HWND edit, const char* text) {
    for (const char* p = text; *p; ++p) PostMessageA(edit, WM_CHAR, (unsigned char)*p, 1);
}
void pressKey(HWND edit, UINT vk) {
    PostMessageA(edit, WM_KEYDOWN, vk, 1);
    PostMessageA(edit, WM_KEYUP, vk, 0xC0000001);
}
std::string cellOf(HWND list, int row, int column) {
    char buf[256] = "";
    remote_item_text(list, row, column, buf, sizeof buf);
    return buf;
}
int rowsOf(HWND list) { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }
bool waitUpTo15s(const std::function<bool()>& cond) { return waitFor(cond, 15000) || cond(); }

TEST_F(ProgramTest, QueryLineCompletesKeywordsSearchesAndRemembersTheQuery) {
    const char* history = "Software\\Tessarin\\59648\\1053";
    RegDeleteTreeA(HKEY_CURRENT_USER, history);
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);

    PostMessageA(windowOf(app, false), WM_COMMAND, ID_QUERY_LINE_MODE_CMD, 0);
    HWND line = GetDlgItem(b.form, kQueryLine);
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowVisible(line) != 0; })) << app.errors();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(b.form, 1022)));
    HWND edit = GetWindow(line, GW_CHILD);
    // A click puts the caret into the line; after a term and a blank the field labels are
    // offered, and the first goes in with Enter.
    PostMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    typeInto(edit, "battery ");
    HWND offered = nullptr;
    ASSERT_TRUE(waitUpTo15s([&] { return (offered = GetDlgItem(b.form, 12345)) != nullptr && IsWindowVisible(offered); }))
        << controlTextOf(line);
    pressKey(edit, VK_DOWN);
    pressKey(edit, VK_RETURN);
    ASSERT_TRUE(waitUpTo15s([&] { return controlTextOf(line) == "battery FULL TEXT"; })) << controlTextOf(line);
    EXPECT_FALSE(IsWindow(offered));
    // Enter again searches.
    pressKey(edit, VK_RETURN);
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();

    // The query is the history's newest entry, in the registry and in the line's list.
    char stored[200] = "";
    DWORD size = sizeof stored;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, history, "10", RRF_RT_REG_SZ, nullptr, stored, &size));
    EXPECT_STREQ("battery FULL TEXT", stored);
    EXPECT_EQ(1, (int)SendMessageA(line, CB_GETCOUNT, 0, 0));

    // The search options' button clears the history at once, though the sheet is then cancelled.
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    clickButton(showPage(sheet, 1), 1145);
    clickButton(sheet, IDCANCEL);
    HKEY key = nullptr;
    EXPECT_TRUE(waitUpTo15s([&] { return (int)SendMessageA(line, CB_GETCOUNT, 0, 0) == 0; }));
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, history, 0, KEY_READ, &key));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    RegDeleteTreeA(HKEY_CURRENT_USER, history);
}

TEST_F(ProgramTest, CategoryFilterNarrowsTheListToTheChosenProductsOfAType) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);

    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1051, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1051));
    HWND dlg = waitDialogTitled(app, "Categories", 15000);
    ASSERT_TRUE(dlg) << app.errors();
    EXPECT_EQ((std::vector<std::string>{"LX4", "OM9", "P200", "QS"}), listBoxLines(GetDlgItem(dlg, 1021)));
    chooseCategoryValue(dlg, 0, "LX4");
    chooseCategoryValue(dlg, 0, "OM9");
    chooseCategoryValue(dlg, 2, "Guide");
    EXPECT_EQ((std::vector<std::string>{"Product = LX4", "OR Product = OM9", "AND Type = Guide"}),
              listBoxLines(GetDlgItem(dlg, 1022)));
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);

    // Products LX4 or OM9, and of the type Guide: the OM9 guide alone (not every LX4 document).
    ASSERT_TRUE(b.waitStatus("1 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ("OM9 Installation Guide", b.cell(0, 3));
    // A term is searched within the same filter.
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("1 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ("OM9 Installation Guide", b.cell(0, 3));
    // So are terms joined by OR, every one of them: "battery" (the LX4 manual and notes, the OM9
    // guide) or "torque" (the LX4 manual, the P200 reference) still lists the OM9 guide alone.
    HWND connector = GetDlgItem(b.form, 1043);
    SendMessageA(connector, CB_SETCURSEL, 1, 0);   // OR
    SendMessageA(b.form, WM_COMMAND, MAKEWPARAM(1043, CBN_SELCHANGE), (LPARAM)connector);
    SendMessageA(GetDlgItem(b.form, 1023), WM_SETTEXT, 0, (LPARAM) "torque");
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("1 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    EXPECT_EQ("OM9 Installation Guide", b.cell(0, 3));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// The page the viewer's active document shows (from 0), through its automation server; -1 for none.
LONG activePage() {
    CLSID clsid;
    IDispatch* acro = nullptr;
    if (FAILED(CLSIDFromProgID(L"AcroExch.App", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&acro)))
        return -1;
    LONG page = -1;
    if (IDispatch* doc = testdisp::CallObject(acro, viewer::kAppGetActiveDoc)) {
        if (IDispatch* view = testdisp::CallObject(doc, viewer::kAVDocGetAVPageView)) {
            page = testdisp::CallLong(view, viewer::kPageViewGetPageNum);
            view->Release();
        }
        doc->Release();
    }
    acro->Release();
    return page;
}

// Selects the listed document with the title alone and presses Search Occurrences; the window
// once it shows (null when the row, the button or the window did not come).
HWND showOccurrencesOf(const Process& app, const Browser& b, const std::string& title) {
    int row = b.rowTitled(title);
    if (row < 0) return nullptr;
    for (int i = 0; i < b.rows(); ++i) remote_select_row(b.list(), i, i == row);
    HWND button = GetDlgItem(b.form, 1034);
    if (!waitUpTo15s([&] { return IsWindowEnabled(button) != 0; })) return nullptr;
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1034, BN_CLICKED), (LPARAM)button);
    return waitDialogTitled(app, "Search Occurrences", 15000);
}

TEST_F(ProgramTest, SearchOccurrencesListThePagesWithHitsAndTurnTheViewerToThem) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    std::string viewerProgram = buildFolder() + "bin\\Viewer\\Acrobat.exe";
    ASSERT_TRUE(testviewer::EnsureAutomationKeys(viewerProgram));
    setString(kPrefs, "HelperName", viewerProgram);
    // The viewer shows the manual already, as the document the program opens for the row.
    std::string manual = m_library + "\\collect\\guides\\docs\\lx4.pdf";
    std::string cmd = "\"" + viewerProgram + "\" \"" + manual + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION viewerProcess{};
    ASSERT_TRUE(CreateProcessA(viewerProgram.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &viewerProcess));
    ASSERT_TRUE(waitUpTo15s([] { return FindWindowA(viewer::kDocumentWindowClass, "lx4.pdf") != nullptr; }));

    {
        Process app(tessarin(), m_errors);
        Browser b = listWholeLibrary(app);
        ASSERT_TRUE(b.form);
        b.search("battery");
        ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
        HWND window = showOccurrencesOf(app, b, "LX4 User Manual");
        ASSERT_TRUE(window) << app.errors();
        HWND pages = GetDlgItem(window, 1091);
        ASSERT_TRUE(waitUpTo15s([&] { return rowsOf(pages) == 2; })) << rowsOf(pages);
        EXPECT_EQ("1", cellOf(pages, 0, 0));
        EXPECT_EQ("1", cellOf(pages, 0, 1));
        EXPECT_EQ("3", cellOf(pages, 1, 0));
        EXPECT_EQ("2", cellOf(pages, 1, 1));
        EXPECT_EQ("KW-1035", controlTextOf(GetDlgItem(window, 1088)));
        EXPECT_EQ("guides", controlTextOf(GetDlgItem(window, 1089)));

        // Next goes to the second row's page: the third page, from 0 the second.
        HWND next = GetDlgItem(window, 1134);
        ASSERT_TRUE(IsWindowVisible(GetDlgItem(window, 1027))) << "the viewer's automation is at hand";
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(1134, BN_CLICKED), (LPARAM)next);
        EXPECT_TRUE(waitUpTo15s([] { return activePage() == 2; })) << activePage() << app.errors();
        EXPECT_EQ(1, (int)SendMessageA(pages, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));

        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(waitUpTo15s([&] { return !IsWindow(window); }));
        closeProgram(app);
        ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    }
    if (HWND w = FindWindowA(viewer::kDocumentWindowClass, "lx4.pdf")) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(viewerProcess.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(viewerProcess.hProcess, 1);
    CloseHandle(viewerProcess.hProcess);
    CloseHandle(viewerProcess.hThread);
    OleUninitialize();
}

TEST_F(ProgramTest, WordListListsWordsByTheirBeginningAndInsertsTheChosenOneIntoTheForm) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);

    PostMessageA(windowOf(app, false), WM_COMMAND, ID_WORD_LIST_CMD, 0);
    HWND dlg = waitDialogTitled(app, "Word List", 15000);
    ASSERT_TRUE(dlg) << app.errors();
    HWND listButton = GetDlgItem(dlg, 1024);
    EXPECT_FALSE(IsWindowEnabled(listButton));
    SetDlgItemTextA(dlg, 1023, "bat*");
    ASSERT_TRUE(waitUpTo15s([&] { return IsWindowEnabled(listButton) != 0; }));
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), (LPARAM)listButton);
    HWND words = GetDlgItem(dlg, 1092);
    ASSERT_TRUE(waitUpTo15s([&] { return rowsOf(words) > 0; })) << app.errors();
    EXPECT_EQ("bat", controlTextOf(GetDlgItem(dlg, 1023)));
    EXPECT_EQ(1, rowsOf(words));
    EXPECT_EQ("battery", cellOf(words, 0, 1));
    EXPECT_EQ("5", cellOf(words, 0, 0));

    // Insert puts the word into the form's first empty row; a search finds its documents.
    remote_select_row(words, 0, 1);
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(3, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 3));
    ASSERT_TRUE(waitUpTo15s([&] { return controlTextOf(GetDlgItem(b.form, 1022)) == "battery"; })) << app.errors();
    b.search(controlTextOf(GetDlgItem(b.form, 1022)).c_str());
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();

    PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUpTo15s([&] { return !IsWindow(dlg); }));
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// ------------------------------------------------------------------ viewing listed documents

// The viewer stand-in's document windows: their titles (the file names), whatever process.
std::vector<std::string> viewerWindows() {
    std::vector<std::string> titles;
    EnumWindows([](HWND h, LPARAM l) -> BOOL {
        char cls[64] = "", title[MAX_PATH] = "";
        GetClassNameA(h, cls, sizeof cls);
        if (strcmp(cls, "TessViewerDocument") != 0) return TRUE;
        GetWindowTextA(h, title, sizeof title);
        reinterpret_cast<std::vector<std::string>*>(l)->push_back(title);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&titles));
    std::sort(titles.begin(), titles.end());
    return titles;
}
bool waitViewerWindow(const std::string& title, DWORD ms = 20000) {
    return waitFor([&] {
        auto titles = viewerWindows();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }, ms);
}
// Closes every document window of the viewer stand-in; the stand-in ends with its last one once
// no program drives it any more.
void closeViewer() {
    std::vector<DWORD> pids;
    EnumWindows([](HWND h, LPARAM l) -> BOOL {
        char cls[64] = "";
        GetClassNameA(h, cls, sizeof cls);
        if (strcmp(cls, "TessViewerDocument") != 0) return TRUE;
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        reinterpret_cast<std::vector<DWORD>*>(l)->push_back(pid);
        PostMessageA(h, WM_CLOSE, 0, 0);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&pids));
    for (DWORD pid : pids) {
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        if (!h) continue;
        if (WaitForSingleObject(h, 15000) == WAIT_TIMEOUT) TerminateProcess(h, 1);
        CloseHandle(h);
    }
}

// Registration the viewing tests need, as an installation has it: the event broker, and the
// viewer stand-in as the PDF handler and automation server (removed again when the test added it).
class Registrations {
public:
    Registrations() {
        run("regsvr32.exe /s \"" + BinFolder() + "TAESvr.dll\"");
        HKEY h;
        bool registered = RegOpenKeyExA(HKEY_CLASSES_ROOT, "AcroExch.App\\CLSID", 0, KEY_READ, &h) == 0;
        if (registered) RegCloseKey(h);
        if (!registered) m_viewerAdded = run("\"" + viewer() + "\" /register") == 0;
    }
    ~Registrations() {
        if (m_viewerAdded) run("\"" + viewer() + "\" /unregister");
    }
    static std::string viewer() { return BinFolder() + "Viewer\\Acrobat.exe"; }
    static DWORD run(const std::string& command) {
        CChildProcess child;
        DWORD code = 99;
        if (child.Start(command)) child.WaitForExit(60000, &code);
        return code;
    }
private:
    bool m_viewerAdded = false;
};

// The bytes of taeprobe's hex text.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}
std::string probe(const std::string& args) { return "\"" + BinFolder() + "taeprobe.exe\" " + args; }

// The left button clicked twice on the first row of the result list (its top row).
void doubleClickFirstRow(HWND list) {
    RECT header{};
    GetWindowRect((HWND)SendMessageA(list, LVM_GETHEADER, 0, 0), &header);
    LPARAM at = MAKELPARAM(30, header.bottom - header.top + 6);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}
void pressOpen(const Browser& b, int row) {
    remote_select_row(b.list(), 0, 0);
    remote_select_row(b.list(), row, 1);
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1035, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1035));
}

// The search service's hit list of the release notes 1.0 for the query of "battery" in the form
// (its 5250 reply, as tessreq gets it from the library); "" when there is none.
std::string releaseNotesHits(const std::string& library) {
    CChildProcess expected;
    if (!expected.Start("\"" + BinFolder() + "tessreq.exe\" --local \"" + library +
                        "\" \"5250;1;notes;notes/docs/rel10.pdf;MISC;PLAIN;;;0;;(<MANY>battery)\"") ||
        !expected.WaitForExit(30000))
        return "";
    std::string reply;
    for (const std::string& l : expected.TakeLines()) reply += (reply.empty() ? "" : "\n") + l;
    size_t xml = reply.find("<XML>");   // after the search kit's trace lines
    return xml == std::string::npos ? "" : reply.substr(xml);
}

class ViewingProgramTest : public ProgramTest {
protected:
    ViewingProgramTest() : m_viewing(kPrefs, {"ViewingMethod", "ServerDocTransferMode"}) {}
    void SetUp() override {
        ProgramTest::SetUp();
        setString(kPrefs, "HelperName", Registrations::viewer());
        setDword(kPrefs, "ViewingMethod", 0);
        closeViewer();
    }
    void TearDown() override {
        closeViewer();
        ProgramTest::TearDown();
    }
    SavedValues m_viewing;
    Registrations m_registrations;
};

TEST_F(ViewingProgramTest, ALocalDocumentOpensInTheViewerAndTheBrokerCarriesItsHitsToTheViewer) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    ASSERT_EQ("notes", b.cell(2, 4));

    // A double click on a row starts the viewer on the library's file, in place.
    doubleClickFirstRow(b.list());
    std::string first;
    for (int i = 0; i < 200 && first.empty(); ++i, Sleep(100))
        for (const std::string& t : viewerWindows()) first = t;
    ASSERT_FALSE(first.empty()) << app.errors();
    std::string firstPath = m_library + "\\collect\\guides\\docs\\" + first;
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(firstPath.c_str())) << firstPath;
    // Open on another row: the viewer shows that one too.
    pressOpen(b, 2);
    ASSERT_TRUE(waitViewerWindow("rel10.pdf")) << app.errors();
    const std::string notesPath = m_library + "\\collect\\notes\\docs\\rel10.pdf";

    // When the viewer reports a listed document opened, the browser sends that document's hit
    // list (the hits of the query in it, as the search service gives them) to the highlighting.
    CChildProcess listener;
    ASSERT_TRUE(listener.Start(probe("listen TessarinHiLite 60")));
    std::string line;
    ASSERT_TRUE(listener.WaitForLine(line, 20000));
    ASSERT_EQ("ready", line);
    EXPECT_EQ(0u, Registrations::run(probe("call AcroExchangeDoc Open \"" + notesPath + "\"")));
    std::string refresh, heard;
    for (int i = 0; i < 20 && refresh.empty(); ++i) {
        if (!listener.WaitForLine(line, 1000)) continue;
        heard += line + "\n";
        if (line.compare(0, 10, "OnRefresh ") == 0 && line.find(notesPath) != std::string::npos) refresh = line;
    }
    ASSERT_FALSE(refresh.empty()) << heard << app.errors();
    std::string hits = fromHex(refresh.substr(refresh.rfind(' ') + 1));

    EXPECT_NE(std::string::npos, hits.find("<loc pg=")) << hits;
    EXPECT_EQ(releaseNotesHits(m_library), hits);

    // A document that is not listed gets nothing.
    const std::string other = m_library + "\\collect\\notes\\docs\\unlisted.pdf";
    EXPECT_EQ(0u, Registrations::run(probe("call AcroExchangeDoc Open \"" + other + "\"")));
    Sleep(1500);
    for (const std::string& l : listener.TakeLines()) EXPECT_EQ(std::string::npos, l.find(other)) << l;

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

TEST_F(ViewingProgramTest, AnOpenOccurrencesWindowFollowsTheDocumentOpenedFromTheListOrActivatedInTheViewer) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    const int guide = b.rowTitled("OM9 Installation Guide");
    ASSERT_GE(guide, 0);
    HWND window = showOccurrencesOf(app, b, "LX4 User Manual");
    ASSERT_TRUE(window) << app.errors();
    HWND pages = GetDlgItem(window, 1091);
    // The document the window shows: its number, its collection and its pages with hits.
    auto shown = [&] {
        std::string text = controlTextOf(GetDlgItem(window, 1088)) + " " + controlTextOf(GetDlgItem(window, 1089));
        for (int i = 0; i < rowsOf(pages); ++i) text += " " + cellOf(pages, i, 0) + ":" + cellOf(pages, i, 1);
        return text;
    };
    ASSERT_TRUE(waitUpTo15s([&] { return shown() == "KW-1035 guides 1:1 3:2"; })) << shown();

    // Another listed document opened from the list: the viewer shows it, the window its pages.
    pressOpen(b, guide);
    ASSERT_TRUE(waitViewerWindow("om9.pdf")) << app.errors();
    EXPECT_TRUE(waitUpTo15s([&] { return shown() == "KW-2040 guides 1:1"; })) << shown();

    // The viewer reports another listed document activated: the window follows it too.
    const std::string notes = m_library + "\\collect\\notes\\docs\\rel10.pdf";
    EXPECT_EQ(0u, Registrations::run(probe("call AcroExchangeDoc Activate \"" + notes + "\"")));
    EXPECT_TRUE(waitUpTo15s([&] { return shown() == "RN-10 notes 1:1"; })) << shown();
    EXPECT_EQ(window, waitDialogTitled(app, "Search Occurrences", 1000));

    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUpTo15s([&] { return !IsWindow(window); }));
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

// A machine-wide value of an installation (below HKLM Tessarin), set for one test and put back
// as it was afterwards.
class MachineValue {
public:
    MachineValue(const char* name, const std::string& value) : m_name(name) {
        DWORD size = sizeof m_saved;
        m_had = RegGetValueA(HKEY_LOCAL_MACHINE, kMachine, name, RRF_RT_REG_SZ, nullptr, m_saved, &size) == 0;
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, kMachine, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
    }
    ~MachineValue() {
        if (m_had)
            RegSetKeyValueA(HKEY_LOCAL_MACHINE, kMachine, m_name.c_str(), REG_SZ, m_saved, DWORD(strlen(m_saved) + 1));
        else
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kMachine, m_name.c_str());
    }
    MachineValue(const MachineValue&) = delete;
    MachineValue& operator=(const MachineValue&) = delete;

private:
    static constexpr const char* kMachine = "SOFTWARE\\Kelvaro Works\\Tessarin\\Tessarin";
    std::string m_name;
    char m_saved[MAX_PATH] = "";
    bool m_had = false;
};

// The cache folder that an installation sets up (the machine-wide value Cache), for one test;
// removed with everything in it afterwards.
class CacheFolder {
public:
    explicit CacheFolder(const std::string& path) : m_path(path), m_value("Cache", path) {
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~CacheFolder() { testfiles::RemoveTree(m_path); }
    const std::string& path() const { return m_path; }
    // Whether any file lies below the folder.
    bool holdsFiles() const { return !testfiles::FilesBelow(m_path).empty(); }

private:
    std::string m_path;
    MachineValue m_value;
};

// A server library of one collection, "manuals", of three documents (doc1.pdf to doc3.pdf).
FakeSearchLibrary manualsLibrary() {
    FakeSearchLibrary library;
    library.documents = {{"manuals", 3}};
    library.collectionList = "[127.0.0.1];10243;manuals;manuals;Product manuals;";
    return library;
}

// Logs in, chooses the collection and waits until the three documents of manualsLibrary are
// listed; a browser without form, and the test marked failed, when a step did not come.
Browser logInAndListManuals(const Process& app) {
    Browser b = logInAndChooseAll(app);
    if (!b.form) {
        ADD_FAILURE() << "no browser form\n" << app.errors();
    } else if (!b.waitStatus("All 3 documents listed in manuals")) {
        ADD_FAILURE() << "not listed: " << b.status() << "\n" << app.errors();
        b.form = nullptr;
    }
    return b;
}

// A linearised document of three and a half ranges of 131072 bytes; the first kilobyte may
// claim another length.
std::string serverPdf(const char* lengthHint = "458752") {
    std::string pdf = std::string("%PDF-1.4\n1 0 obj\n<< /Linearized 1 /L ") + lengthHint +
                      " /H [ 0 0 ] /O 3 /E 400 /N 1 /T 0 >>\nendobj\n";
    for (unsigned x = 7; pdf.size() < 458752;) pdf += char((x = x * 1103515245u + 12345) >> 16);
    return pdf;
}

// How many times the text occurs.
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ViewingProgramTest, ServerModeCopiesTheDocumentIntoTheCacheWithItsProgressThenOpensIt) {
    CacheFolder cacheFolder(m_library + " cache");
    const std::string& cache = cacheFolder.path();

    // A linearised document of three and a half ranges, and its hit list.
    std::string pdf = serverPdf();
    const std::string xml = "<XML><Highlight><loc pg=0 pos=3></Highlight></XML>";
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    std::vector<std::string> ranges;
    std::vector<std::string> progress;
    int hitLists = 0;
    std::mutex mutex;
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        std::lock_guard<std::mutex> lock(mutex);
        if (f[0] == "5151") {
            ranges.push_back(f[1] + " " + f[2]);
            HWND dlg = FindWindowA("#32770", "Copying Document");
            char status[256] = "";
            if (dlg) GetDlgItemTextA(dlg, 1005, status, sizeof status);
            progress.push_back(dlg && IsWindowVisible(dlg) ? status : "");
            if (f[1] != "/manuals/docs/doc1.pdf") return ScriptedReply::Whole("");
            return ScriptedReply::Whole(ByteRange(f[2]).Of(pdf));
        }
        if (f[0] == "5250") {
            ++hitLists;
            return ScriptedReply::Whole(xml);
        }
        return library.Answer(r);
    });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);

    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 3 documents listed in manuals")) << b.status() << app.errors();

    pressOpen(b, 0);
    ASSERT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
    const std::string copy = cache + "\\manuals\\docs\\doc1.pdf";
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ((std::vector<std::string>{"/manuals/docs/doc1.pdf 0-1023", "/manuals/docs/doc1.pdf 0-131071",
                                            "/manuals/docs/doc1.pdf 131072-262143", "/manuals/docs/doc1.pdf 262144-393215",
                                            "/manuals/docs/doc1.pdf 393216-458751"}),
                  ranges);
        for (const std::string& text : progress)
            EXPECT_EQ("Copying manuals/docs/doc1.pdf from the document server 127.0.0.1...", text);
        EXPECT_EQ(1, hitLists);
    }
    HANDLE h = CreateFileA(copy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    std::string bytes(pdf.size() + 1, '\0');
    DWORD n = 0;
    ReadFile(h, &bytes[0], DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(pdf.size(), n);
    EXPECT_TRUE(bytes.substr(0, n) == pdf);
    EXPECT_FALSE(FindWindowA("#32770", "Copying Document"));

    // Opened again, the copy is used: no byte and no hit list is asked for again. (The viewer
    // keeps its window; closing it now would end a viewer that the program still drives.)
    pressOpen(b, 0);
    Sleep(2000);
    EXPECT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(5u, ranges.size());
        EXPECT_EQ(1, hitLists);
    }

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    // The copy goes with the program.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str()));
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

TEST_F(ViewingProgramTest, AServerDocumentWhoseCopyFailsSaysWhyAndOpensNothing) {
    CacheFolder cache(m_library + " cache");
    const std::string pdf = serverPdf();
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    // How the second range of the copy is answered, by the case of the table below (none: as
    // the document has it).
    struct Case {
        const char* name;
        std::function<ScriptedReply(const std::string& bytes)> reply;
        const char* why;
    };
    const Case cases[] = {
        {"cut short", [](const std::string& b) { return ScriptedReply::ClosedEarly(b, 4000); },
         "the document server ended the connection before its reply was complete"},
        {"longer than announced", [](const std::string& b) { return ScriptedReply::WrongLength(b, int32_t(b.size() - 10)); },
         "the document server's reply did not have the length it announced"},
        {"reset", [](const std::string& b) { return ScriptedReply::Reset(ScriptedReply::Header(int32_t(b.size())) + "x"); },
         "the document server ended the connection before its reply was complete"},
        {"no bytes", [](const std::string&) { return ScriptedReply::Whole(""); }, "none of the bytes asked for came"},
    };
    std::atomic<int> misbehaving{-1};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] == "5151") {
            ByteRange range(f[2]);
            std::string bytes = range.Of(pdf);
            int c = misbehaving;
            if (c >= 0 && range.first == 131072) return cases[c].reply(bytes);
            return ScriptedReply::Whole(bytes);
        }
        if (f[0] == "5250") return ScriptedReply::Whole("<XML><Highlight><loc pg=0 pos=3></Highlight></XML>");
        return library.Answer(r);
    });
    useServer(server);
    setDword(kPrefs, "ServerDocTransferMode", 0);

    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);

    // Open, and the copy fails: the user is told why, no viewer starts, no copy is left.
    const std::string kNotRead = "message 5156: The document manuals/docs/doc1.pdf could not be read: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        misbehaving = int(&c - cases);
        size_t before = occurrences(app.errors(), kNotRead);
        pressOpen(b, 0);
        EXPECT_TRUE(waitFor([&] { return occurrences(app.errors(), kNotRead) > before; }, 20000)) << app.errors();
        EXPECT_NE(std::string::npos, app.errors().find(kNotRead + c.why + ".")) << app.errors();
        EXPECT_FALSE(waitViewerWindow("doc1.pdf", 500));
        EXPECT_FALSE(cache.holdsFiles());
    }
    // With the server well again, the document opens.
    misbehaving = -1;
    pressOpen(b, 0);
    EXPECT_TRUE(waitViewerWindow("doc1.pdf")) << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// ------------------------------------------------------------------ the hosted viewer

// A descendant window of the class, or none.
HWND findDescendant(HWND parent, const char* cls) {
    struct Find {
        const char* cls;
        HWND found;
    } f{cls, nullptr};
    EnumChildWindows(parent, [](HWND h, LPARAM l) -> BOOL {
        Find* f = reinterpret_cast<Find*>(l);
        char name[64] = "";
        GetClassNameA(h, name, sizeof name);
        if (strcmp(name, f->cls) != 0) return TRUE;
        f->found = h;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

TEST_F(ProgramTest, WithTheHostedViewerAListedDocumentShowsInTessarinsOwnWindowWithItsHits) {
    SavedValues viewing(kPrefs, {"ViewingMethod", "PluginLoc"});
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    std::string log = m_library + "\\plugin.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", log.c_str());
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "256");   // the sample documents are small
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_LOG", nullptr);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", nullptr);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();

    // A double click on a row opens a document window of Tessarin's in which the plug-in reads
    // the document range by range, then asks for the query's hits and gets them as a file.
    doubleClickFirstRow(b.list());
    std::string text;
    for (int i = 0; i < 300 && text.find("\nasfile ") == std::string::npos; ++i, Sleep(100)) text = testfiles::ReadFileBytes(log);
    ASSERT_NE(std::string::npos, text.find("\nasfile file:///c|/tessxml.tmp c:\\tessxml.tmp ")) << text << app.errors();
    EXPECT_EQ(std::string::npos, text.find("asfile file:///c|/tessxml.tmp c:\\tessxml.tmp 0\n"));   // hits, not nothing
    EXPECT_NE(std::string::npos, text.find("\nrequest ")) << text;
    // The plug-in was handed the document key with the highlight address, and its image of the
    // document is the library's file.
    size_t at = text.find("newstream ");
    ASSERT_NE(std::string::npos, at);
    std::string key = text.substr(at + 10, text.find("#xml=file:///c|/tessxml.tmp application/pdf ", at) - at - 10);
    std::string pdf = testfiles::ReadFileBytes(m_library + "\\collect\\" + key);
    ASSERT_FALSE(pdf.empty()) << key;
    EXPECT_NE(std::string::npos, text.find("complete " + std::to_string(pdf.size()) + " " + testfiles::Fnv1aHex(pdf) + " ")) << text;
    HWND main = windowOf(app, false);
    EXPECT_TRUE(findDescendant(main, "TessPdfPluginView"));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    text = testfiles::ReadFileBytes(log);
    EXPECT_NE(std::string::npos, text.find("destroy\nshutdown\n")) << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    DeleteFileA(log.c_str());
}

TEST_F(ProgramTest, AHostedServerDocumentThatCannotBeShownOrIsClosedWhileARangeIsAwaitedLeavesTheProgramAnswering) {
    SavedValues viewing(kPrefs, {"ViewingMethod", "PluginLoc", "Timeout"});
    setDword(kPrefs, "ViewingMethod", 1);
    setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
    setDword(kPrefs, "Timeout", 120000);
    // The first document is served as far as its first part, and every range the plug-in asks
    // for after that is accepted and never answered; the second claims a length in its first
    // kilobyte that the plug-in cannot hold.
    const std::string pdf = serverPdf(), huge = serverPdf("2147483647");
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    std::atomic<int> held{0}, hugeAsked{0};
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        if (f[0] != "5151") return library.Answer(r);
        ByteRange range(f[2]);
        if (f[1] == "/manuals/docs/doc2.pdf") {
            ++hugeAsked;
            return ScriptedReply::Whole(range.Of(huge));
        }
        if (range.first == 0) return ScriptedReply::Whole(range.Of(pdf));
        ++held;
        return ScriptedReply::Never();
    });
    useServer(server);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "16384");
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", nullptr);
    Browser b = logInAndListManuals(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);

    // The plug-in refuses the second document's stream: its message says so, and the window
    // that would stay empty is closed.
    pressOpen(b, 1);
    EXPECT_TRUE(waitFor([&] { return app.errors().find("The document viewer plug-in ran out of memory.") != std::string::npos; },
                        20000)) << app.errors();
    EXPECT_GT(hugeAsked, 0);
    EXPECT_TRUE(waitFor([&] { return !findDescendant(main, "TessPdfPluginView"); }, 10000));

    // The first document waits for a range that never comes; its window is closed meanwhile.
    pressOpen(b, 0);
    ASSERT_TRUE(waitFor([&] { return held > 0; }, 20000)) << app.errors();
    HWND plugin = findDescendant(main, "TessPdfPluginView");
    ASSERT_TRUE(plugin);
    HWND frame = GetParent(GetParent(plugin));
    Sleep(500);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // The window goes at once, and the main window keeps answering.
    EXPECT_TRUE(waitFor([&] { return !IsWindow(frame); }, 5000));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
    // No box is shown for the document that is gone, and the next search lists its own results.
    Sleep(1000);
    EXPECT_EQ(std::string::npos, app.errors().find("message 5135")) << app.errors();
    b.search("nothing");
    EXPECT_TRUE(waitFor([&] { return b.idle() && b.rows() == 0; }, 20000)) << b.rows() << " rows; " << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message 5135")) << app.errors();
}

// ------------------------------------------------------------------ the highlight round trip

// The bytes a viewer automation member answers as an array.
std::string arrayBytes(IDispatch* object, DISPID id) {
    testdisp::Var r;
    if (FAILED(testdisp::Call(object, id, {}, &r.v)) || V_VT(&r.v) != (VT_ARRAY | VT_UI1)) return "<no array>";
    LONG upper = -1;
    SafeArrayGetUBound(V_ARRAY(&r.v), 1, &upper);
    std::string bytes;
    void* data = nullptr;
    if (upper >= 0 && SUCCEEDED(SafeArrayAccessData(V_ARRAY(&r.v), &data))) {
        bytes.assign(static_cast<const char*>(data), size_t(upper) + 1);
        SafeArrayUnaccessData(V_ARRAY(&r.v));
    }
    return bytes;
}

// A viewer installation of the test's own, registered as the PDF handler and automation server
// while the test runs, with an empty plug-in folder: Tessarin's start-up copies the plug-ins of
// the installation (HomePath\Plug_ins, the build's) into it, as it does on a user's machine.
// The test exits the viewer before Tessarin ends: a viewer that Tessarin ends at its shut-down
// leaves its automation class registered under Wine, and later tests of the session could not
// reach a viewer by automation any more.
class RoundTripProgramTest : public ViewingProgramTest {
protected:
    void SetUp() override {
        ViewingProgramTest::SetUp();
        m_viewerDir = m_library + " viewer";
        CreateDirectoryA(m_viewerDir.c_str(), nullptr);
        CreateDirectoryA((m_viewerDir + "\\plug_ins").c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(Registrations::viewer().c_str(), viewer().c_str(), FALSE));
        ASSERT_EQ(0u, Registrations::run("\"" + viewer() + "\" /register"));
        setString(kPrefs, "HelperName", viewer());
        std::string home = BinFolder();
        home.pop_back();   // without its trailing backslash
        m_home = std::make_unique<MachineValue>("HomePath", home);
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override {
        closeViewer();
        OleUninitialize();
        m_home.reset();
        // The build's viewer is the registered one again.
        Registrations::run("\"" + Registrations::viewer() + "\" /register");
        testfiles::RemoveTree(m_viewerDir);
        ViewingProgramTest::TearDown();
    }
    std::string viewer() const { return m_viewerDir + "\\Acrobat.exe"; }
    std::string m_viewerDir;
    std::unique_ptr<MachineValue> m_home;
};

TEST_F(RoundTripProgramTest, AnOpenedDocumentReceivesItsHitListThroughTheEventsPlugin) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    b.search("battery");
    ASSERT_TRUE(b.waitStatus("3 of 6 documents listed in 2 collections")) << b.status() << app.errors();
    ASSERT_EQ("Release Notes 1.0", b.cell(2, 3));

    // Open: the viewer shows the file; its events plug-in reports it opened, Tessarin answers
    // with the document's hit list, and the plug-in hands it to the document.
    pressOpen(b, 2);
    ASSERT_TRUE(waitViewerWindow("rel10.pdf")) << app.errors();
    IDispatch* viewerApp = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(viewer::kViewerAppClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&viewerApp)));
    // The viewer that shows it is the installation's, with the plug-ins Tessarin put there.
    std::string plugins = testdisp::CallText(viewerApp, viewer::kAppGetPlugins);
    EXPECT_NE(std::string::npos, plugins.find("TAEvents32.api\tTESStaevents\t1\n")) << plugins;
    DWORD pid = 0;
    GetWindowThreadProcessId(FindWindowA("TessViewerDocument", "rel10.pdf"), &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    char image[MAX_PATH] = "";
    DWORD imageSize = MAX_PATH;
    QueryFullProcessImageNameA(process, 0, image, &imageSize);
    CloseHandle(process);
    EXPECT_EQ(0, lstrcmpiA(image, viewer().c_str())) << image;

    IDispatch* doc = testdisp::CallObject(viewerApp, viewer::kAppGetActiveDoc);   // the one opened
    ASSERT_TRUE(doc);
    std::string type;
    for (int i = 0; i < 100 && type != "xml"; ++i, Sleep(100)) type = testdisp::CallText(doc, viewer::kAVDocGetAuxDataType);
    ASSERT_EQ("xml", type) << app.errors();
    // The data is the document's hit list for the query: the search service's 5250 reply.
    std::string bytes = arrayBytes(doc, viewer::kAVDocGetAuxData);
    EXPECT_NE(std::string::npos, bytes.find("<loc pg=")) << bytes;
    EXPECT_EQ(releaseNotesHits(m_library), bytes);

    // The viewer's File Exit ends it (its document closes first).
    HANDLE viewerProcess = OpenProcess(SYNCHRONIZE, FALSE, pid);
    EXPECT_TRUE(testdisp::CallBool(viewerApp, viewer::kAppExecuteMenuItem, {testdisp::Text(L"Quit")}));
    doc->Release();
    viewerApp->Release();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(viewerProcess, 15000));
    CloseHandle(viewerProcess);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

} // namespace

