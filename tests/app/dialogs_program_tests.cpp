// Whole-program runs of Tessarin.exe about its dialogs as a careful user meets them: whom a dialog
// belongs to and where it opens, the keys and tab stops it offers, what it shows in local mode, and
// a comment that has nowhere to go.
#include "ProgramDriver.h"
#include <cctype>
#include <map>

using namespace programdriver;

namespace {

const WPARAM ID_HELP_TOPICS_CMD = 0xE143;
const char kLogin[] = "Log In to the Document Server";

// A visible dialog of the process with the title, whichever else is up.
HWND dialogTitled(const Process& app, const char* title, DWORD ms = 15000) {
    struct Look {
        DWORD pid;
        const char* title;
        HWND found;
    } look{app.pi.dwProcessId, title, nullptr};
    waitFor([&] {
        EnumWindows([](HWND h, LPARAM l) -> BOOL {
            Look* look = reinterpret_cast<Look*>(l);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            char cls[16] = "", text[128] = "";
            GetClassNameA(h, cls, sizeof cls);
            GetWindowTextA(h, text, sizeof text);
            if (pid == look->pid && IsWindowVisible(h) && !strcmp(cls, "#32770") && !strcmp(text, look->title)) look->found = h;
            return look->found == nullptr;
        }, reinterpret_cast<LPARAM>(&look));
        return look.found != nullptr;
    }, ms);
    return look.found;
}

// What an edit of the program holds (its text is no window text another process can read).
std::string editText(HWND edit) {
    char buf[512] = "";
    SendMessageA(edit, WM_GETTEXT, sizeof buf, (LPARAM)buf);
    return buf;
}

// The access keys of the visible controls that are children of the window, with their texts.
void accessKeys(HWND parent, std::multimap<char, std::string>& keys) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassNameA(child, cls, sizeof cls);
        if (!IsWindowVisible(child) || !strcmp(cls, "#32770")) continue;
        const std::string text = textOf(child);
        for (size_t at = text.find('&'); at != std::string::npos && at + 1 < text.size(); at = text.find('&', at + 2)) {
            if (text[at + 1] == '&') continue;
            keys.emplace((char)tolower((unsigned char)text[at + 1]), text);
            break;
        }
    }
}

// The keys that more than one visible control of the sheet's page and buttons claim.
std::string sharedAccessKeys(HWND sheet, HWND page) {
    std::multimap<char, std::string> keys;
    accessKeys(sheet, keys);
    accessKeys(page, keys);
    std::string shared;
    for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(it->first)) {
        if (keys.count(it->first) < 2) continue;
        auto range = keys.equal_range(it->first);
        for (auto k = range.first; k != range.second; ++k) shared += "\"" + k->second + "\" ";
    }
    return shared;
}

class DialogsProgramTest : public ProgramTest {};

TEST_F(DialogsProgramTest, ACommentWithoutSupportAddressStaysInTheFormUntilItHasARecipient) {
    MachineValue support("Support", "");
    SmtpPeer peer;
    MailService service(peer.Port());
    char mapi[16];
    GetProfileStringA("MAIL", "MAPI", "<none>", mapi, sizeof mapi);
    WriteProfileStringA("MAIL", "MAPI", "0");

    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    ASSERT_TRUE(remote_select_row(b.list(), 0, 1));
    PostMessageA(windowOf(app, false), WM_COMMAND, 32845, 0);
    HWND server = dialogTitled(app, "Mail Server");
    ASSERT_TRUE(server) << app.errors();
    typeInto(server, 1005, "127.0.0.1");
    clickButton(server, IDOK);
    HWND form = dialogTitled(app, "Mail a Comment");
    ASSERT_TRUE(form) << app.errors();
    // The form says that no support address is set up, and does not send there.
    EXPECT_NE(std::string::npos, textOf(GetDlgItem(form, 1166)).find("no support address")) << textOf(GetDlgItem(form, 1166));
    typeInto(form, 1000, "user@example.com");
    typeInto(form, 1003, "Page 2 is missing.");
    EXPECT_TRUE(SendDlgItemMessageA(form, 1135, BM_GETCHECK, 0, 0) == BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, IDOK)));
    // Send all the same (Enter): the form tells why and keeps what was written.
    PostMessageA(form, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return app.errors().find("message 5196: ") != std::string::npos; }, 10000)) << app.errors();
    EXPECT_TRUE(IsWindowVisible(form));
    EXPECT_EQ("Page 2 is missing.", editText(GetDlgItem(form, 1003)));
    EXPECT_TRUE(peer.Messages().empty());

    // With an address typed the comment goes.
    SendDlgItemMessageA(form, 1135, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(form, 1137, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(form, WM_COMMAND, MAKEWPARAM(1137, BN_CLICKED), (LPARAM)GetDlgItem(form, 1137));
    typeInto(form, 1004, "dev@example.com");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(form, IDOK)));
    clickButton(form, IDOK);
    ASSERT_TRUE(waitFor([&] { return !peer.Messages().empty(); }, 15000)) << app.errors();
    EXPECT_NE(std::string::npos, peer.Messages()[0].find("Comment:\r\nPage 2 is missing.\r\n")) << peer.Messages()[0];

    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    WriteProfileStringA("MAIL", "MAPI", strcmp(mapi, "<none>") ? mapi : nullptr);
}

TEST_F(DialogsProgramTest, ThePreferencesOpenedFromTheLogInBelongToItAndLeaveItUntouched) {
    FakeDocServer server;
    FakeSearchLibrary library;
    server.SetHandler([&](const RecordedRequest& r) { return library.Answer(r); });
    useServer(server);
    Process app(tessarin(), m_errors);
    HWND login = dialogTitled(app, kLogin, 20000);
    ASSERT_TRUE(login) << app.errors();
    clickButton(login, 3);   // Preferences...
    HWND sheet = dialogTitled(app, "Preferences");
    ASSERT_TRUE(sheet) << app.errors();
    // The sheet is the log-in's: over it, and the log-in takes no click while it is up.
    EXPECT_EQ(login, GetWindow(sheet, GW_OWNER));
    EXPECT_FALSE(IsWindowEnabled(login));
    clickButton(sheet, IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(login) != FALSE; }, 10000));
    EXPECT_TRUE(IsWindowVisible(login));
    // The log-in goes on as before.
    SetDlgItemTextA(login, 1022, "USER");
    SetDlgItemTextA(login, 1023, "PASSWORD");
    PostMessageA(login, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(dialogTitled(app, "Open Collections")) << app.errors();
    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(DialogsProgramTest, EveryPreferencesPageHasDistinctAccessKeysAndVisitingOneChangesNothing) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    HWND apply = GetDlgItem(sheet, 0x3021);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        HWND page = showPage(sheet, index);
        ASSERT_TRUE(page);
        EXPECT_EQ("", sharedAccessKeys(sheet, page));
        // Looking at a page is no change (the viewer is not looked up here: AutoAcroLookup 0).
        EXPECT_FALSE(IsWindowEnabled(apply));
    }
    clickButton(sheet, IDCANCEL);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(windowOf(app, false)) != FALSE; }, 10000));
    PostMessageA(windowOf(app, false), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(DialogsProgramTest, InLocalModeTheDialogsShowOnlyWhatHoldsAndOpenOverTheMainWindow) {
    Process app(tessarin(), m_errors);
    // The collection dialog's Tab goes round its visible controls only.
    HWND collections = dialogTitled(app, "Open Collections", 20000);
    ASSERT_TRUE(collections) << app.errors();
    RECT client;
    GetClientRect(collections, &client);
    MapWindowPoints(collections, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HWND first = GetDlgItem(collections, 1021), stop = first;
    for (int i = 0; i < 20; ++i) {
        stop = GetNextDlgTabItem(collections, stop, FALSE);
        RECT r;
        GetWindowRect(stop, &r);
        EXPECT_TRUE(IsWindowVisible(stop) && r.top >= client.top && r.bottom <= client.bottom)
            << "tab stop " << GetDlgCtrlID(stop) << " lies outside the dialog";
        if (stop == first) break;
    }
    EXPECT_EQ(first, stop);

    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    // Every column heading shows whole: "Collection" too.
    HWND header = (HWND)SendMessageA(b.list(), LVM_GETHEADER, 0, 0);
    for (int column = 0; column < 5; ++column) {
        char text[64] = "";
        HDITEMA item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        RemoteBlock block;
        ASSERT_TRUE(remote_open(header, &block));
        SIZE_T done = 0;
        // The item record and its text buffer laid in the program's memory.
        item.pszText = block.base + sizeof item;
        WriteProcessMemory(block.process, block.base, &item, sizeof item, &done);
        SendMessageA(header, HDM_GETITEMA, column, (LPARAM)block.base);
        ReadProcessMemory(block.process, block.base + sizeof item, text, sizeof text - 1, &done);
        remote_close(&block);
        std::string heading = text;
        int needed = (int)remote_send(b.list(), LVM_GETSTRINGWIDTHA, 0, &heading[0], heading.size() + 1) + 12;
        EXPECT_GE((int)SendMessageA(b.list(), LVM_GETCOLUMNWIDTH, column, 0), needed) << heading;
    }

    // Document Information of a local document names no server.
    ASSERT_TRUE(remote_select_row(b.list(), 0, 1));
    PostMessageA(windowOf(app, false), WM_COMMAND, 32794, 0);
    HWND info = dialogTitled(app, "Document Information");
    ASSERT_TRUE(info) << app.errors();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(info, 1085))) << editText(GetDlgItem(info, 1085));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(info, 1086)));
    EXPECT_EQ(b.cell(0, 3), editText(GetDlgItem(info, 1079)));
    PostMessageA(info, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(info); }, 10000));

    // Categories opens over the main window whose search it narrows.
    PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1051, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1051));
    HWND categories = dialogTitled(app, "Categories");
    ASSERT_TRUE(categories) << app.errors();
    RECT main, dlg;
    GetWindowRect(windowOf(app, false), &main);
    GetWindowRect(categories, &dlg);
    EXPECT_LE(abs((main.left + main.right) - (dlg.left + dlg.right)), 4);
    EXPECT_LE(abs((main.top + main.bottom) - (dlg.top + dlg.bottom)), 4);
    PostMessageA(categories, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(categories); }, 10000));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

TEST_F(DialogsProgramTest, WithoutAHelpFileEveryWayToHelpSaysThatHelpIsNotInstalled) {
    Process app(tessarin(), m_errors);
    Browser b = listWholeLibrary(app);
    ASSERT_TRUE(b.form);
    HWND main = windowOf(app, false);
    const struct {
        const char* what;
        std::function<void()> ask;
    } ways[] = {
        {"Help Topics", [&] { PostMessageA(main, WM_COMMAND, ID_HELP_TOPICS_CMD, 0); }},
        {"F1", [&] {
             PostMessageA(b.list(), WM_KEYDOWN, VK_F1, 0x003B0001);
             PostMessageA(b.list(), WM_KEYUP, VK_F1, 0xC03B0001);
         }},
        {"the Help button of Categories", [&] {
             PostMessageA(b.form, WM_COMMAND, MAKEWPARAM(1051, BN_CLICKED), (LPARAM)GetDlgItem(b.form, 1051));
             HWND categories = dialogTitled(app, "Categories");
             clickButton(categories, 1096);
             PostMessageA(categories, WM_COMMAND, IDCANCEL, 0);
         }},
        {"the Help button of the collection dialog", [&] {
             PostMessageA(main, WM_COMMAND, 32784, 0);
             HWND collections = dialogTitled(app, "Open Collections");
             clickButton(collections, 3);
             PostMessageA(collections, WM_COMMAND, IDCANCEL, 0);
         }},
    };
    size_t told = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        way.ask();
        EXPECT_TRUE(waitFor([&] {
            size_t count = 0;
            const std::string errors = app.errors();
            for (size_t at = 0; (at = errors.find("message 5263: Help is not installed", at)) != std::string::npos; ++at) ++count;
            return count == told + 1;
        }, 10000)) << app.errors();
        told += 1;
        ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(main) != FALSE; }, 10000));
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

}  // namespace

