// What the whole-program tests share to drive Tessarin.exe (see ProgramDriver.h).
#include "ProgramDriver.h"

namespace programdriver {
namespace {
// The search state shared with the enumeration callback: the process to match, whether a dialog or
// the main window is wanted, and the window found.
struct Find {
    DWORD pid;
    bool dialog;
    HWND found;
};
// An EnumWindows callback: returning FALSE stops the enumeration at the first visible match.
// "#32770" is the system dialog class. The main window is any other non-tool window whose title
// starts with the 8 characters "Tessarin".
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

// The floating tool bar's frame: a top-level tool window of the process.
BOOL CALLBACK findToolWindow(HWND h, LPARAM l) {
    Find* f = reinterpret_cast<Find*>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    // The first visible tool window of the process that the enumeration reaches is taken.
    if (pid == f->pid && IsWindowVisible(h) && (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The trailing backslash lets file names be appended directly.
std::string buildFolder() { return testfiles::BuildFolder() + "\\"; }
void setString(const char* key, const char* name, const std::string& value) {
    // The size counts the terminating NUL, as REG_SZ data needs.
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(), (DWORD)value.size() + 1);
}
void setDword(const char* key, const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}
bool readDword(const char* key, const char* name, DWORD& value) {
    DWORD size = sizeof value;
    // True only when the value exists and is a DWORD; RRF_RT_REG_DWORD makes other types fail.
    return RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == 0;
}
HWND windowOf(const Process& p, bool dialog) {
    Find f{p.pi.dwProcessId, dialog, nullptr};
    EnumWindows(findWindow, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
HWND waitWindow(const Process& p, bool dialog, DWORD ms) {
    // Polls every 50 ms; ms counts sleeps only, so 20000 means up to 400 tries, plus the time
    // spent enumerating.
    for (DWORD waited = 0; waited < ms; waited += 50) {
        if (HWND h = windowOf(p, dialog)) return h;
        Sleep(50);
    }
    return nullptr;
}
HWND floatingFrameOf(const Process& p) {
    Find f{p.pi.dwProcessId, false, nullptr};
    EnumWindows(findToolWindow, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
HWND waitDialogTitled(const Process& p, const char* title, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 50) {
        // Only the first dialog windowOf finds is compared, so a different dialog of the process
        // found first keeps the wait going.
        HWND h = windowOf(p, true);
        char text[128] = "";
        if (h) GetWindowTextA(h, text, sizeof text);
        if (h && strcmp(text, title) == 0) return h;
        Sleep(50);
    }
    return nullptr;
}
HWND waitMessageBox(const Process& p, const char* text, DWORD ms) {
    struct Look {
        DWORD pid;
        const char* text;
        HWND found;
    } look{p.pi.dwProcessId, text, nullptr};
    // Matches a visible dialog of the process that has a child whose controlTextOf value equals
    // the text. The sleep sits in the loop's step, so it also runs after a match.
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
DWORD endTask(const Process& p) {
    CChildProcess taskkill;
    DWORD code = 99;
    // taskkill without /f asks the process to close. 99 stays when taskkill cannot be started.
    if (taskkill.Start("taskkill.exe /pid " + std::to_string(p.pi.dwProcessId))) taskkill.WaitForExit(30000, &code);
    return code;
}
HWND formOf(HWND main) {
    HWND found = nullptr;
    EnumChildWindows(main, [](HWND h, LPARAM l) -> BOOL {
        // EnumChildWindows walks all descendants, so the form is the parent of the first control
        // with ID 1022 at any depth.
        if (GetDlgCtrlID(h) != 1022) return TRUE;
        *reinterpret_cast<HWND*>(l) = GetParent(h);
        return FALSE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}
std::string textOf(HWND h) {
    char buf[512] = "";
    // Text longer than 511 characters is cut.
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}
Browser chooseAllCollections(const Process& app, std::vector<std::string>* rows) {
    Browser b;
    // Returns an empty Browser when the dialog does not appear within 20 s. Rows are collected
    // only when a vector is passed, and only from column 0.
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
    // PostMessageA does not wait, so the form is looked up in the main window as it stands when
    // the OK is posted.
    b.form = formOf(windowOf(app, false));
    return b;
}
Browser listWholeLibrary(const Process& app, std::vector<std::string>* rows) {
    Browser b = chooseAllCollections(app, rows);
    if (!b.form) {
        // Failures are recorded, not thrown. Clearing form leaves callers a single check on
        // b.form.
        ADD_FAILURE() << "no browser form\n" << app.errors();
    } else if (!b.waitStatus("All 6 documents listed in 2 collections")) {
        ADD_FAILURE() << "not listed: " << b.status() << "\n" << app.errors();
        b.form = nullptr;
    }
    return b;
}
bool logIn(const Process& app) {
    HWND login = waitDialogTitled(app, "Log In to the Document Server", 20000);
    // True means only that the dialog appeared and the OK was posted, not that the login
    // succeeded.
    if (!login) return false;
    SetDlgItemTextA(login, 1022, "USER");
    SetDlgItemTextA(login, 1023, "PASSWORD");
    PostMessageA(login, WM_COMMAND, IDOK, 0);
    return true;
}
Browser logInAndChooseAll(const Process& app) { return logIn(app) ? chooseAllCollections(app) : Browser(); }
std::string controlsOutside(HWND form) {
    RECT client;
    GetClientRect(form, &client);
    // A RECT is two POINTs, so this maps the client area to screen coordinates, matching what
    // GetWindowRect returns.
    MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::string outside;
    for (int id : {1022, 1023, 1024, 1025, 1043, 1044, 1046, 1045, 1047, 1048, 1049, 1052, 1050, 1051, 1040, 1034, 1035, 1055}) {
        RECT r;
        GetWindowRect(GetDlgItem(form, id), &r);
        // Each control edge past the form's client area adds its ID and a blank: a control 5 px
        // past the right edge adds "1043 ". The result is empty when all controls fit.
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            outside += std::to_string(id) + " ";
    }
    return outside;
}
std::string readString(const char* key, const char* name) {
    char buf[512] = "";
    DWORD size = sizeof buf;
    // Any failure gives "<missing>", including a value longer than the 512-byte buffer.
    if (RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buf, &size)) return "<missing>";
    return buf;
}
// Posts the same notification a real click sends, and returns before it is handled.
void clickButton(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id)); }
void typeInto(HWND dlg, int id, const char* text) {
    HWND edit = GetDlgItem(dlg, id);
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)text);
    // Edit controls with ES_MULTILINE send no EN_CHANGE for WM_SETTEXT, so the dialog is told
    // explicitly.
    if (GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE) SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), (LPARAM)edit);
}
HWND openPreferences(const Process& app) {
    PostMessageA(windowOf(app, false), WM_COMMAND, 32783, 0);
    return waitDialogTitled(app, "Preferences", 10000);
}
HWND showPage(HWND sheet, int index) {
    SendMessageA(sheet, PSM_SETCURSEL, index, 0);
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}
bool waitFor(const std::function<bool()>& done, DWORD ms) {
    // done() is checked before each 100 ms sleep, so a condition already true returns at once.
    // After the last sleep there is no final check.
    for (DWORD waited = 0; waited < ms; waited += 100, Sleep(100))
        if (done()) return true;
    return false;
}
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
    // pid is written only when a window is found.
    if (s.found) GetWindowThreadProcessId(s.found, pid);
    return s.found;
}
bool processHasModule(DWORD pid, const char* name) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snap == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32 me{sizeof me};
    bool found = false;
    // Compares module base names without regard to case. A snapshot that cannot be taken, for
    // example of a process that has ended, gives false.
    for (BOOL ok = Module32First(snap, &me); ok && !found; ok = Module32Next(snap, &me)) found = _stricmp(me.szModule, name) == 0;
    CloseHandle(snap);
    return found;
}
void typeInto(HWND edit, const char* text) {
    // One WM_CHAR per byte with a repeat count of 1; bytes are cast to unsigned so high characters
    // are not sign-extended.
    for (const char* p = text; *p; ++p) PostMessageA(edit, WM_CHAR, (unsigned char)*p, 1);
}
void pressKey(HWND edit, UINT vk) {
    PostMessageA(edit, WM_KEYDOWN, vk, 1);
    // 0xC0000001 gives a repeat count of 1 with the previous-state and transition bits set, as a
    // real key release has.
    PostMessageA(edit, WM_KEYUP, vk, 0xC0000001);
}
std::string cellOf(HWND list, int row, int column) {
    char buf[256] = "";
    remote_item_text(list, row, column, buf, sizeof buf);
    return buf;
}
int rowsOf(HWND list) { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }
// The extra cond() call covers a condition that turns true during the last sleep of waitFor.
bool waitUpTo15s(const std::function<bool()>& cond) { return waitFor(cond, 15000) || cond(); }
LONG activePage() {
    CLSID clsid;
    IDispatch* acro = nullptr;
    // Needs COM initialised on the calling thread. Without the server, an active document or its
    // page view, -1 is returned.
    if (FAILED(CLSIDFromProgID(L"AcroExch.App", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&acro)))
        return -1;
    LONG page = -1;
    if (IDispatch* doc = testdisp::CallObject(acro, viewer::kAppGetActiveDoc)) {
        if (IDispatch* view = testdisp::CallObject(doc, viewer::kAVDocGetAVPageView)) {
            page = testdisp::CallLong(view, viewer::kPageViewGetPageNum);
            // Each object got is released, inner before outer.
            view->Release();
        }
        doc->Release();
    }
    acro->Release();
    return page;
}
HWND showOccurrencesOf(const Process& app, const Browser& b, const std::string& title) {
    int row = b.rowTitled(title);
    if (row < 0) return nullptr;
    // Only the titled row stays selected; the others are cleared.
    for (int i = 0; i < b.rows(); ++i) remote_select_row(b.list(), i, i == row);
    HWND button = GetDlgItem(b.form, 1034);
    // The button is waited for before clicking, because it is enabled only after the selection is
    // handled.
    if (!waitUpTo15s([&] { return IsWindowEnabled(button) != 0; })) return nullptr;
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1034, BN_CLICKED), (LPARAM)button);
    return waitDialogTitled(app, "Search Occurrences", 15000);
}
std::vector<std::string> viewerWindows() {
    std::vector<std::string> titles;
    // Collects the titles of top-level windows of that class from any process.
    EnumWindows([](HWND h, LPARAM l) -> BOOL {
        char cls[64] = "", title[MAX_PATH] = "";
        GetClassNameA(h, cls, sizeof cls);
        if (strcmp(cls, "TessViewerDocument") != 0) return TRUE;
        GetWindowTextA(h, title, sizeof title);
        reinterpret_cast<std::vector<std::string>*>(l)->push_back(title);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&titles));
    // Sorted so callers can compare lists independently of window order.
    std::sort(titles.begin(), titles.end());
    return titles;
}
bool waitViewerWindow(const std::string& title, DWORD ms) {
    return waitFor([&] {
        auto titles = viewerWindows();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }, ms);
}
void closeViewer() {
    std::vector<DWORD> pids;
    EnumWindows([](HWND h, LPARAM l) -> BOOL {
        char cls[64] = "";
        GetClassNameA(h, cls, sizeof cls);
        if (strcmp(cls, "TessViewerDocument") != 0) return TRUE;
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        reinterpret_cast<std::vector<DWORD>*>(l)->push_back(pid);
        // Closing is asked for first; processes still running after 15 s are terminated. A process
        // with two such windows is waited for twice.
        PostMessageA(h, WM_CLOSE, 0, 0);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&pids));
    for (DWORD pid : pids) {
        HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        // A process that has already gone cannot be opened and is skipped.
        if (!h) continue;
        if (WaitForSingleObject(h, 15000) == WAIT_TIMEOUT) TerminateProcess(h, 1);
        CloseHandle(h);
    }
}
std::string fromHex(const std::string& hex) {
    std::string bytes;
    // Two hex digits make one byte, so "41" gives 'A'. An odd final digit is dropped, and non-hex
    // digits read as 0 through strtoul.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}
// The path is quoted so a folder with blanks still parses as one argument.
std::string probe(const std::string& args) { return "\"" + BinFolder() + "taeprobe.exe\" " + args; }
// The first row in view (LVM_GETTOPINDEX), not necessarily row 0.
void doubleClickFirstRow(HWND list) { doubleClickRow(list, (int)SendMessageA(list, LVM_GETTOPINDEX, 0, 0)); }
namespace {
// Where a click on the row lands in the list's client area; false when the row is not in view.
bool rowPoint(HWND list, int row, LPARAM& at) {
    RECT rect{}, client{};
    if (!remote_item_rect(list, row, &rect) || !GetClientRect(list, &client)) return false;
    // The vertical middle of the row, in list client coordinates. Rows hidden under the header,
    // whose height is compared, or below the client area count as not in view.
    int y = (rect.top + rect.bottom) / 2;
    RECT header{};
    GetWindowRect((HWND)SendMessageA(list, LVM_GETHEADER, 0, 0), &header);
    if (y < header.bottom - header.top || y >= client.bottom) return false;
    // 30 px in from the row's left edge, so the click lands on the item.
    at = MAKELPARAM(rect.left + 30, y);
    return true;
}
}  // namespace
bool clickRow(HWND list, int row, WPARAM keys) {
    LPARAM at = 0;
    if (!rowPoint(list, row, at)) return false;
    // keys adds modifiers such as MK_CONTROL for a ctrl-click.
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    PostMessageA(list, WM_LBUTTONUP, keys, at);
    return true;
}
bool doubleClickRow(HWND list, int row) {
    LPARAM at = 0;
    if (!rowPoint(list, row, at)) return false;
    // Down, up, double-click, up: the sequence the system sends for a real double-click.
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    return true;
}
std::vector<int> selectedRows(HWND list) {
    std::vector<int> rows;
    // Starting from -1 searches from the first row. The cap of 100000 ends the loop if the list
    // keeps answering.
    for (int row = -1; (row = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)row, LVNI_SELECTED)) >= 0;) {
        rows.push_back(row);
        if (rows.size() > 100000) break;
    }
    return rows;
}
// -1 when no row has the focus.
int focusedRow(HWND list) { return (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED); }
void clickColumnHeader(HWND list, int column) {
    HWND header = (HWND)SendMessageA(list, LVM_GETHEADER, 0, 0);
    int x = 10;
    // Widths of the preceding columns are summed in index order, plus 10 px: with widths 100 and
    // 80, column 2 is clicked at x = 190.
    for (int c = 0; c < column; ++c) x += (int)SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0);
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    PostMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
}
void pressOpen(const Browser& b, int row) {
    // Only row 0 is deselected before the chosen row is selected.
    remote_select_row(b.list(), 0, 0);
    remote_select_row(b.list(), row, 1);
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1035, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1035));
}
std::string releaseNotesHits(const std::string& library) {
    CChildProcess expected;
    // Runs the request tool against the local library with one fixed request. "" is returned when
    // it cannot start, does not finish within 30 s, or prints no "<XML>".
    if (!expected.Start("\"" + BinFolder() + "tessreq.exe\" --local \"" + library +
                        "\" \"5250;1;notes;notes/docs/rel10.pdf;MISC;PLAIN;;;0;;(<MANY>battery)\"") ||
        !expected.WaitForExit(30000))
        return "";
    std::string reply;
    // Output lines are joined with newlines, with none before the first.
    for (const std::string& l : expected.TakeLines()) reply += (reply.empty() ? "" : "\n") + l;
    size_t xml = reply.find("<XML>");   // after the search kit's trace lines
    return xml == std::string::npos ? "" : reply.substr(xml);
}
FakeSearchLibrary manualsLibrary() {
    // One collection, "manuals", holding 3 documents.
    FakeSearchLibrary library;
    library.documents = {{"manuals", 3}};
    library.collectionList = "[127.0.0.1];10243;manuals;manuals;Product manuals;";
    return library;
}
HWND openWordList(const Process& app) {
    PostMessageA(windowOf(app, false), WM_COMMAND, ID_WORD_LIST_CMD, 0);
    return waitDialogTitled(app, "Word List", 15000);
}

Browser logInAndListManuals(const Process& app, int documents) {
    Browser b = logInAndChooseAll(app);
    if (!b.form) {
        ADD_FAILURE() << "no browser form\n" << app.errors();
    } else if (!b.waitStatus("All " + std::to_string(documents) + " documents listed in manuals")) {
        ADD_FAILURE() << "not listed: " << b.status() << "\n" << app.errors();
        b.form = nullptr;
    }
    return b;
}
std::string serverPdf(const char* lengthHint) {
    // The caller's text is placed after /L unchanged.
    std::string pdf = std::string("%PDF-1.4\n1 0 obj\n<< /Linearized 1 /L ") + lengthHint +
                      " /H [ 0 0 ] /O 3 /E 400 /N 1 /T 0 >>\nendobj\n";
    // Filler from a linear congruential generator seeded with 7, keeping bits 16 and up of each
    // state, so every run yields the same bytes.
    for (unsigned x = 7; pdf.size() < 458752;) pdf += char((x = x * 1103515245u + 12345) >> 16);
    return pdf;
}
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one past each match, so overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
HWND findDescendant(HWND parent, const char* cls) {
    struct Find {
        const char* cls;
        HWND found;
    } f{cls, nullptr};
    // The first descendant at any depth whose class name matches exactly, or null.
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
void quitViewer(IDispatch* viewerApp, IDispatch* doc, DWORD pid) {
    // The process is opened before the quit, so its exit can still be waited for. The references
    // are released before waiting.
    HANDLE viewerProcess = OpenProcess(SYNCHRONIZE, FALSE, pid);
    EXPECT_TRUE(testdisp::CallBool(viewerApp, viewer::kAppExecuteMenuItem, {testdisp::Text(L"Quit")}));
    doc->Release();
    viewerApp->Release();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(viewerProcess, 15000));
    if (viewerProcess) CloseHandle(viewerProcess);
}
std::string arrayBytes(IDispatch* object, DISPID id) {
    testdisp::Var r;
    // "<no array>" when the call fails or returns anything but a one-byte-element array. An empty
    // array gives an empty string.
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

}  // namespace programdriver
