// Driving Tessarin.exe from outside for the whole-program tests: starting it with its messages on
// standard error, finding its windows and dialogs, the browser form and list, the sample library
// and the settings a test changes, the fixtures that put them back.
#pragma once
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
#include <psapi.h>
#include <prsht.h>
#include <tlhelp32.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace programdriver {
// Commands of the main window's menu.
const WPARAM ID_QUERY_LINE_MODE_CMD = 32849;
const WPARAM ID_WORD_LIST_CMD = 32781;

const char kPrefs[] = "Software\\Kelvaro Works\\Tessarin\\Preferences";
const char kWindowState[] = "Software\\Kelvaro Works\\Tessarin\\WindowState";
const char kViewerKey[] = "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer";
// Where the program keeps the viewer's own limit while it has it changed.
const char kRestoreKey[] = "Software\\Kelvaro Works\\Tessarin\\Restore";

std::string buildFolder();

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

void setString(const char* key, const char* name, const std::string& value);
void setDword(const char* key, const char* name, DWORD value);
bool readDword(const char* key, const char* name, DWORD& value);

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
    std::string errors() const { return testfiles::ReadFileBytes(errFile); }
};
HWND windowOf(const Process& p, bool dialog);
HWND waitWindow(const Process& p, bool dialog, DWORD ms);

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
        : m_prefs(kPrefs, {"DataSrc", "RootPath", "AutoAcroLookup", "HelperName", "Language", "ServerIP", "ServerPort",
                           "IsNear", "ServerDocTransferMode", "UserName", "AlternateAddress"}),
          m_viewerLimit(kViewerKey, {"MaxOpenDocuments"}),
          m_pendingLimit(kRestoreKey, {"MaxOpenDocuments"}),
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
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kRestoreKey, "MaxOpenDocuments");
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
    SavedValues m_pendingLimit;
    SavedValues m_state;
    bool m_viewerKeyExisted = false;
    std::string m_library;
    std::string m_errors;
};
HWND floatingFrameOf(const Process& p);

// Finds a visible dialog of the process by its title.
HWND waitDialogTitled(const Process& p, const char* title, DWORD ms);

// A message box of the process whose text is TEXT, once it shows.
HWND waitMessageBox(const Process& p, const char* text, DWORD ms);

// What a task manager's End Task sends to a program: a close request to each of its windows
// (taskkill without /f).
DWORD endTask(const Process& p);

// How long a window may leave a message unanswered before the system calls its program "Not
// Responding".
const DWORD kNotRespondingMs = 5000;

// Asks a window of another process, every 100 ms on a thread of its own, to answer a message
// within the time (2 s unless told otherwise); notes the longest answer and the questions left
// unanswered.
class AnswerProbe {
public:
    explicit AnswerProbe(HWND hWnd, DWORD msAnswer = 2000) : m_hWnd(hWnd), m_msAnswer(msAnswer), m_thread([this] { run(); }) {}
    ~AnswerProbe() { Stop(); }
    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    int Asked() const { return m_asked; }
    int Unanswered() const { return m_unanswered; }
    DWORD Longest() const { return m_longest; }

private:
    void run() {
        while (!m_stop && IsWindow(m_hWnd)) {
            DWORD start = GetTickCount();
            DWORD_PTR result = 0;
            bool answered = SendMessageTimeoutA(m_hWnd, WM_NULL, 0, 0, SMTO_NORMAL, m_msAnswer, &result) != 0;
            DWORD took = GetTickCount() - start;
            ++m_asked;
            if (!answered && IsWindow(m_hWnd)) ++m_unanswered;
            if (took > m_longest) m_longest = took;
            Sleep(100);
        }
    }
    HWND m_hWnd;
    DWORD m_msAnswer;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_asked{0}, m_unanswered{0};
    std::atomic<DWORD> m_longest{0};
    std::thread m_thread;
};

// The most memory the process has held at once (its peak working set), in megabytes.
inline size_t peakMegabytes(const Process& p) {
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    if (!GetProcessMemoryInfo(p.pi.hProcess, &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize >> 20;
}
inline size_t currentMegabytes(const Process& p) {
    PROCESS_MEMORY_COUNTERS counters{sizeof counters};
    if (!GetProcessMemoryInfo(p.pi.hProcess, &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize >> 20;
}

// ------------------------------------------------------------------ searching

// The browser form of the program's main window: the parent of its first search term.
HWND formOf(HWND main);

std::string textOf(HWND h);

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
Browser chooseAllCollections(const Process& app, std::vector<std::string>* rows = nullptr);

// Chooses every collection and waits until the whole sample library is listed; a browser without
// form, and the test marked failed, when either step did not come.
Browser listWholeLibrary(const Process& app, std::vector<std::string>* rows = nullptr);

// Logs in to the document server as USER with PASSWORD once the log-in dialog shows; false when
// it did not show.
bool logIn(const Process& app);

// Logs in to the document server as USER with PASSWORD once the log-in dialog shows, then
// chooses every collection; the browser once they are listed (no form when a step failed).
Browser logInAndChooseAll(const Process& app);

// Whether every control of the form lies wholly inside the form's visible client area.
std::string controlsOutside(HWND form);

// ------------------------------------------------------------------ preferences and mail

std::string readString(const char* key, const char* name);

void clickButton(HWND dlg, int id);

// Types into an edit of another process's dialog; a multi-line edit is told of it as typing does.
void typeInto(HWND dlg, int id, const char* text);

// The program's preferences sheet, shown by its command; the page of the given index.
HWND openPreferences(const Process& app);
HWND showPage(HWND sheet, int index);

bool waitFor(const std::function<bool()>& done, DWORD ms);

// A language library beside the program (bin/FILE): a copy of the English one that serves another
// language (a name of 7 letters, as "English" is) and, when given, gives another version (5 characters,
// as "4.4.1" is).
class LanguageLibraryCopy {
public:
    LanguageLibraryCopy(const char* file, const char* language, const char* version = nullptr)
        : m_path(buildFolder() + "bin\\" + file) {
        std::string bytes = readFile(buildFolder() + "bin\\TessEnu.dll");
        auto utf16 = [](const char* t) { std::string s; for (; *t; ++t) s += std::string(1, *t) + '\0'; return s; };
        auto replace = [&](const char* key, const char* was, const char* now) {
            size_t value = bytes.find(utf16(was), bytes.find(utf16(key)));
            if (value != std::string::npos && strlen(was) == strlen(now)) bytes.replace(value, 2 * strlen(was), utf16(now));
        };
        replace("InternalName", "English", language);
        if (version) replace("FileVersion", "4.4.1", version);
        writeFile(m_path, bytes);
    }
    ~LanguageLibraryCopy() { DeleteFileA(m_path.c_str()); }
    LanguageLibraryCopy(const LanguageLibraryCopy&) = delete;
    LanguageLibraryCopy& operator=(const LanguageLibraryCopy&) = delete;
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

// A language library beside the program that serves "Testlan".
class TestlanLibrary : public LanguageLibraryCopy {
public:
    TestlanLibrary() : LanguageLibraryCopy("TessTestlan.dll", "Testlan") {}
};

// The main window of a Tessarin other than the given process's, and that process's id.
HWND otherTessarin(DWORD notPid, DWORD* pid);

bool processHasModule(DWORD pid, const char* name);

// ------------------------------------------------------------------ query helpers

const int kQueryLine = 1053;

// Posts characters to an edit of the program, one message each, as the keyboard would.
void typeInto(HWND edit, const char* text);
void pressKey(HWND edit, UINT vk);
std::string cellOf(HWND list, int row, int column);
int rowsOf(HWND list);
bool waitUpTo15s(const std::function<bool()>& cond);

// The page the viewer's active document shows (from 0), through its automation server; -1 for none.
LONG activePage();

// Selects the listed document with the title alone and presses Search Occurrences; the window
// once it shows (null when the row, the button or the window did not come).
HWND showOccurrencesOf(const Process& app, const Browser& b, const std::string& title);

// ------------------------------------------------------------------ viewing listed documents

// The viewer stand-in's document windows: their titles (the file names), whatever process.
std::vector<std::string> viewerWindows();
bool waitViewerWindow(const std::string& title, DWORD ms = 20000);
// Closes every document window of the viewer stand-in; the stand-in ends with its last one once
// no program drives it any more.
void closeViewer();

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
std::string fromHex(const std::string& hex);
std::string probe(const std::string& args);

// The left button clicked twice on the first row of the result list (its top row).
void doubleClickFirstRow(HWND list);

// ------------------------------------------------------------------ the user's hand on a list

// The left button pressed and released on the row, near its left end, with the keys that the
// flags name held (MK_CONTROL, MK_SHIFT); false when the row is not in the list's view.
bool clickRow(HWND list, int row, WPARAM keys = 0);
// The left button clicked twice on the row; false when the row is not in view.
bool doubleClickRow(HWND list, int row);
// The rows the list has selected, in order, and the row it has focused (-1 for none).
std::vector<int> selectedRows(HWND list);
int focusedRow(HWND list);
// Clicks the header of a list's column, which sorts the list by that column.
void clickColumnHeader(HWND list, int column);
void pressOpen(const Browser& b, int row);

// The search service's hit list of the release notes 1.0 for the query of "battery" in the form
// (its 5250 reply, as tessreq gets it from the library); "" when there is none.
std::string releaseNotesHits(const std::string& library);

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
    // The library's document server, which the program copies documents from into the cache
    // folder: every document has the ranges of pdf and a hit list of one hit.
    void serveCopies(FakeDocServer& server, FakeSearchLibrary& library, const std::string& pdf) {
        server.SetHandler([&](const RecordedRequest& r) {
            std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
            if (f[0] == "5151") return ScriptedReply::Whole(ByteRange(f[2]).Of(pdf));
            if (f[0] == "5250") return ScriptedReply::Whole("<XML><Highlight><loc pg=0 pos=3></Highlight></XML>");
            return library.Answer(r);
        });
        useServer(server);
        setDword(kPrefs, "ServerDocTransferMode", 0);
    }
    SavedValues m_viewing;
    Registrations m_registrations;
};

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
    // Whether any file but the lock of the program's record (".tessarin-copies.lock") lies below
    // the folder.
    bool holdsFiles() const {
        for (const std::string& f : testfiles::FilesBelow(m_path))
            if (f != ".tessarin-copies.lock") return true;
        return false;
    }
    // The files below the folder but the program's record of its copies (".tessarin-copies") and
    // its lock.
    std::vector<std::string> copies() const {
        std::vector<std::string> files;
        for (std::string& f : testfiles::FilesBelow(m_path))
            if (f != ".tessarin-copies" && f != ".tessarin-copies.lock") files.push_back(std::move(f));
        return files;
    }

private:
    std::string m_path;
    MachineValue m_value;
};

// A server library of one collection, "manuals", of three documents (doc1.pdf to doc3.pdf).
FakeSearchLibrary manualsLibrary();

// Asks the main window for the Word List dialog: the dialog, or null when it did not come in 15 s.
HWND openWordList(const Process& app);

// Logs in, chooses the collection and waits until its documents are listed (the three of
// manualsLibrary, unless the server was told of another number); a browser without form, and the
// test marked failed, when a step did not come.
Browser logInAndListManuals(const Process& app, int documents = 3);

// A linearised document of three and a half ranges of 131072 bytes; the first kilobyte may
// claim another length.
std::string serverPdf(const char* lengthHint = "458752");

// How many times the text occurs.
size_t occurrences(const std::string& text, const std::string& what);

// ------------------------------------------------------------------ the hosted viewer

// A descendant window of the class, or none.
HWND findDescendant(HWND parent, const char* cls);

// ------------------------------------------------------------------ the highlight round trip

// The bytes a viewer automation member answers as an array.
std::string arrayBytes(IDispatch* object, DISPID id);

// The user chooses the viewer's File Exit: the viewer process (of the given id) ends within 15 s.
// The document and the application object are released.
void quitViewer(IDispatch* viewerApp, IDispatch* doc, DWORD pid);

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

}  // namespace programdriver
