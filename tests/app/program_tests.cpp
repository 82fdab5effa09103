// Whole-program runs of Tessarin.exe: single instance, start-up and shut-down order as seen from
// outside (the viewer's limit, the splash, the announced viewer process, the saved placement).
#include <gtest/gtest.h>
#include "FakeDocServer.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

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
        : m_prefs(kPrefs, {"DataSrc", "RootPath", "AutoAcroLookup", "HelperName", "Language", "ServerIP", "ServerPort"}),
          m_viewerLimit(kViewerKey, {"MaxOpenDocuments"}),
          m_state(kWindowState, {"WPshowCmd", "WPrcNormalPositiontop", "WPrcNormalPositionbottom",
                                 "WPrcNormalPositionleft", "WPrcNormalPositionright"}) {}
    void SetUp() override {
        SetEnvironmentVariableA("TESSARIN_MESSAGES_TO_STDERR", "1");
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        m_library = std::string(tmp) + "tess program tests";
        CreateDirectoryA(m_library.c_str(), nullptr);
        CreateDirectoryA((m_library + "\\collect").c_str(), nullptr);
        CloseHandle(CreateFileA((m_library + "\\collect\\mount.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        m_errors = m_library + "\\stderr";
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
        DeleteFileA((m_library + "\\collect\\mount.dat").c_str());
        RemoveDirectoryA((m_library + "\\collect").c_str());
        DeleteFileA(m_errors.c_str());
        RemoveDirectoryA(m_library.c_str());
    }
    static std::string tessarin() { return buildFolder() + "bin\\Tessarin.exe"; }
    static std::string keeper() { return buildFolder() + "tools\\desktopkeeper.exe"; }
    // Cancels the start-up's collection dialog, then closes the main window.
    static void closeProgram(const Process& p) {
        if (HWND dlg = waitWindow(p, true, 10000)) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        Sleep(300);
        if (HWND main = windowOf(p, false)) PostMessageA(main, WM_CLOSE, 0, 0);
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
    server.SetHandler([](const RecordedRequest& r) {
        return ScriptedReply::Whole(r.text.compare(0, 5, "5223;") == 0 ? "YES" : "");
    });
    setDword(kPrefs, "DataSrc", 0);
    setString(kPrefs, "ServerIP", "127.0.0.1");
    setString(kPrefs, "ServerPort", server.PortText());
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

} // namespace
