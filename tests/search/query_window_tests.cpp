// The query helpers' windows in this process: the query line's combo box with its history and
// keyword completion, the completion list, the category dialog, the drop targets, the word list
// and the occurrences window against the fake document server, and the occurrences window
// turning the viewer stand-in's pages through its automation server.
#include <gtest/gtest.h>
#include "AcroApp.h"
#include "CategoriesDlg.h"
#include "DialogDriver.h"
#include "FakeDocServer.h"
#include "QueryComboBox.h"
#include "RequestTestSupport.h"
#include "SearchOccurrencesDlg.h"
#include "WordListDlg.h"
#include "WordCompletionList.h"
#include "automationkeys.h"
#include "dispatchcall.h"
#include "fwsocket.h"
#include "pdffixture.h"
#include "resource.h"
#include "viewerauto.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A control that its window shows once the window itself is shown.
bool shownStyle(HWND dlg, int id) { return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0; }

std::string textOf(HWND h) {
    char buf[1024] = "";
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// Delivers the thread's waiting messages the way the program's pump does: pre-translation first.
void pump(HWND hStop) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(hStop, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// An application that notes the records it is asked to open instead of opening them.
class QueryTestApp : public TestApp {
public:
    void OpenDocumentRecord(const DocumentRecord* pRecord) override { opened.push_back(pRecord ? pRecord->VdkVgwKey : ""); }
    std::vector<std::string> opened;
};

// The application object, OLE for drops, and a form-like parent window (the browser view's
// control identifier) with the query line on it.
class QueryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_TRUE(AfxSocketInit());
        app.reset(new QueryTestApp);
        app->SetRegistryKey("Tessarin Query Tests");
        host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 400, nullptr, nullptr);
        form.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 620, 360, host.m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST);
        combo.CreateEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 10, 200, 400,
                       150, form.m_hWnd, (HMENU)(UINT_PTR)IDC_QUERY_LINE);
        edit = GetWindow(combo.m_hWnd, GW_CHILD);
        ASSERT_TRUE(edit);
        RegDeleteTreeA(HKEY_CURRENT_USER, historyKey().c_str());
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, historyKey().c_str());
        combo.CloseCompletionList();
        combo.DestroyWindow();
        form.DestroyWindow();
        host.DestroyWindow();
        pump(nullptr);
        app.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin Query Tests");
        OleUninitialize();
    }

    static std::string historyKey() {
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        std::string name = strrchr(exe, '\\') + 1;
        name = name.substr(0, name.rfind('.'));
        return "Software\\" + name + "\\59648\\1053";
    }
    std::string value(const char* name) {
        char buf[1100] = "";
        DWORD size = sizeof buf;
        if (RegGetValueA(HKEY_CURRENT_USER, historyKey().c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size)) return "<none>";
        return buf;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> v;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString s;
            combo.GetLBText(i, s);
            v.push_back(s.str());
        }
        return v;
    }
    void addQuery(const char* text) {
        combo.SetWindowText(text);
        combo.AddToHistory();
    }
    // Types characters at the caret, one message each, as the keyboard would.
    void type(const char* text) {
        SetFocus(edit);
        for (const char* p = text; *p; ++p) {
            SendMessageA(edit, WM_CHAR, (unsigned char)*p, 1);
            pump(form.m_hWnd);
        }
    }
    void key(UINT vk) {
        MSG msg{edit, WM_KEYDOWN, vk, 1, 0, {}};
        if (!CWnd::WalkPreTranslateTree(form.m_hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        pump(form.m_hWnd);
    }
    int caret() {
        int start = 0, end = 0;
        combo.GetEditSel(&start, &end);
        return end;
    }
    std::vector<std::string> offered() {
        std::vector<std::string> v;
        if (!combo.m_pCompletionList) return v;
        for (INT_PTR i = 0; i < combo.m_matches.GetSize(); ++i) v.push_back(combo.m_matches[i].str());
        return v;
    }

    MessageRecorder messages;
    std::unique_ptr<QueryTestApp> app;
    CWnd host, form;
    CQueryComboBox combo;
    HWND edit = nullptr;
};

// ------------------------------------------------------------------ history

TEST_F(QueryWindowTest, TheHistoryFillsFromTheBottomKeepsItsOrderAndDropsTheOldest) {
    EXPECT_EQ(CString(historyKey().c_str()), combo.GetHistoryKey());
    addQuery("A");
    addQuery("  B");   // blanks in front are not stored
    addQuery("C");
    EXPECT_EQ("A", value("10"));
    EXPECT_EQ("B", value("9"));
    EXPECT_EQ("C", value("8"));
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), listed());

    // A query stored already changes nothing, not even the order; an empty one is not stored.
    addQuery("B");
    addQuery("   ");
    EXPECT_EQ("<none>", value("7"));
    EXPECT_EQ((std::vector<std::string>{"C", "B", "A"}), listed());

    for (const char* q : {"D", "E", "F", "G", "H", "I", "J"}) addQuery(q);
    EXPECT_EQ("J", value("1"));
    // The eleventh goes to "1"; every other moves up by one and the one under "10" is lost.
    addQuery("K");
    EXPECT_EQ("K", value("1"));
    EXPECT_EQ("J", value("2"));
    EXPECT_EQ("B", value("10"));
    EXPECT_EQ((std::vector<std::string>{"K", "J", "I", "H", "G", "F", "E", "D", "C", "B"}), listed());

    // A smaller size lists fewer entries and leaves the others in place.
    combo.SetMaxEntries(3);
    EXPECT_EQ((std::vector<std::string>{"K", "J", "I"}), listed());
    EXPECT_EQ("B", value("10"));
    combo.ClearHistory();
    EXPECT_TRUE(listed().empty());
    HKEY h;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, historyKey().c_str(), 0, KEY_READ, &h));
}

TEST_F(QueryWindowTest, AValueTooLongForTheHistorysBufferCountsAsMissing) {
    std::string longText(1100, 'x');
    RegSetKeyValueA(HKEY_CURRENT_USER, historyKey().c_str(), "10", REG_SZ, longText.c_str(), (DWORD)longText.size() + 1);
    RegSetKeyValueA(HKEY_CURRENT_USER, historyKey().c_str(), "9", REG_SZ, "pump  ", 7);
    combo.LoadHistory();
    EXPECT_EQ((std::vector<std::string>{"pump"}), listed());
    // Taken for missing, its place is the first free one.
    addQuery("valve");
    EXPECT_EQ("valve", value("10"));
}

// ------------------------------------------------------------------ keyword completion

TEST_F(QueryWindowTest, AfterATermTheLabelsAreOfferedAndAfterALabelTheConnectors) {
    type("engine ");
    EXPECT_EQ((std::vector<std::string>{"FULL TEXT", "TITLE", "DOCUMENT NUMBER"}), offered());
    ASSERT_TRUE(combo.m_pCompletionList && combo.m_pCompletionList->m_hWnd);
    EXPECT_EQ(IDC_COMPLETION_LIST, GetDlgCtrlID(combo.m_pCompletionList->m_hWnd));
    EXPECT_EQ(form.m_hWnd, GetParent(combo.m_pCompletionList->m_hWnd));
    // The first entry with the arrow key and Enter: inserted behind the blank, nothing replaced.
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_FALSE(combo.m_pCompletionList);
    EXPECT_EQ("engine FULL TEXT", textOf(combo.m_hWnd));
    EXPECT_EQ(16, caret());

    // "FULL TEXT" is not the label after which the proximity connector is offered.
    type(" ");
    EXPECT_EQ((std::vector<std::string>{"AND", "OR"}), offered());
    key(VK_RETURN);   // nothing highlighted: the list closes and nothing is inserted
    EXPECT_FALSE(combo.m_pCompletionList);
    EXPECT_EQ("engine FULL TEXT ", textOf(combo.m_hWnd));

    // After a connector nothing is offered; after the next term the labels again, and after the
    // title label only the first two connectors.
    type("and ");
    EXPECT_FALSE(combo.m_pCompletionList);
    type("manual ");
    EXPECT_EQ((std::vector<std::string>{"FULL TEXT", "TITLE", "DOCUMENT NUMBER"}), offered());
    type("ti");   // highlights the first entry that holds the letter typed last
    key(VK_TAB);
    EXPECT_EQ("engine FULL TEXT and manual TITLE", textOf(combo.m_hWnd));
    type(" ");
    EXPECT_EQ((std::vector<std::string>{"AND", "OR"}), offered());
}

TEST_F(QueryWindowTest, TheProximityConnectorFollowsTheLabelInText) {
    combo.m_fieldLabels.SetAt(0, "IN TEXT");
    type("engine ");
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_EQ("engine IN TEXT", textOf(combo.m_hWnd));
    type(" ");
    EXPECT_EQ((std::vector<std::string>{"AND", "OR", "NEAR"}), offered());
}

TEST_F(QueryWindowTest, ATwoWordLabelReplacesBothTypedWords) {
    combo.m_fieldLabels.SetAt(0, "IN TEXT");
    type("engine ");
    combo.CloseCompletionList();
    type("in t");
    // Offered as after a term: choosing the two-word label replaces "in t"...
    combo.m_matches.Copy(combo.m_fieldLabels);
    combo.OpenCompletionList();
    combo.Complete(0);
    EXPECT_EQ("engine IN TEXT", textOf(combo.m_hWnd));
    EXPECT_FALSE(combo.m_pCompletionList);
    // ...a one-word label only the "t".
    combo.SetWindowText("engine in t");
    combo.SetEditSel(11, 11);
    combo.OpenCompletionList();
    combo.Complete(1);
    EXPECT_EQ("engine in TITLE", textOf(combo.m_hWnd));
    // An index out of range only closes the list.
    combo.OpenCompletionList();
    combo.Complete(7);
    EXPECT_FALSE(combo.m_pCompletionList);
    EXPECT_EQ("engine in TITLE", textOf(combo.m_hWnd));
}

TEST_F(QueryWindowTest, AnOpeningParenthesisBecomesAPair) {
    type("(");
    EXPECT_EQ("()", textOf(combo.m_hWnd));
    EXPECT_EQ(1, caret());
    type("oil");
    EXPECT_EQ("(oil)", textOf(combo.m_hWnd));

    // Deleting the character behind a "(" so that the "(" stands before the caret also pairs it.
    combo.SetWindowText("a(b");
    combo.SetEditSel(3, 3);
    SetFocus(edit);
    SendMessageA(edit, WM_CHAR, VK_BACK, 1);
    pump(form.m_hWnd);
    EXPECT_EQ("a()", textOf(combo.m_hWnd));
    EXPECT_EQ(2, caret());
}

TEST_F(QueryWindowTest, TypedCharactersMoveTheHighlightOrCloseTheList) {
    type("engine ");
    ASSERT_TRUE(combo.m_pCompletionList);
    type("t");
    EXPECT_EQ(0, combo.m_pCompletionList->GetSelection());   // "FULL TEXT" holds a T
    type("m");   // in "DOCUMENT NUMBER" only
    ASSERT_TRUE(combo.m_pCompletionList);
    EXPECT_EQ(2, combo.m_pCompletionList->GetSelection());
    type("z");   // in none: the list asks to be closed
    EXPECT_FALSE(combo.m_pCompletionList);
    EXPECT_EQ("engine tmz", textOf(combo.m_hWnd));
}

// ------------------------------------------------------------------ completion list

TEST_F(QueryWindowTest, TheCompletionListsHighlightAndItsMessagesToTheOwner) {
    CStringArray entries;
    for (const char* e : {"alpha", "beta", "gamma"}) entries.Add(e);
    CWordCompletionList list;
    ASSERT_TRUE(list.Create(&combo, entries));
    EXPECT_EQ(-1, list.GetSelection());
    list.SelectNext();
    EXPECT_EQ(0, list.GetSelection());
    list.SelectPrevious();
    EXPECT_EQ(2, list.GetSelection());
    list.SelectNext();
    EXPECT_EQ(0, list.GetSelection());

    list.UpdateFromEdit('t');
    EXPECT_EQ(1, list.GetSelection());
    list.UpdateFromEdit('M');
    EXPECT_EQ(2, list.GetSelection());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, combo.m_hWnd, WM_COMPLETION_NO_MATCH, WM_COMPLETION_CHOSEN, PM_NOREMOVE));
    list.UpdateFromEdit('z');
    EXPECT_EQ(2, list.GetSelection());
    ASSERT_TRUE(PeekMessageA(&msg, combo.m_hWnd, WM_COMPLETION_NO_MATCH, WM_COMPLETION_CHOSEN, PM_REMOVE));
    EXPECT_EQ((UINT)WM_COMPLETION_NO_MATCH, msg.message);

    // A click highlights the line under the mouse; a double click on the third line names it.
    int line = list.m_nLineHeight + 2;
    SendMessageA(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, line + 1));
    EXPECT_EQ(1, list.GetSelection());
    SendMessageA(list.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 2 * line + 1));
    ASSERT_TRUE(PeekMessageA(&msg, combo.m_hWnd, WM_COMPLETION_NO_MATCH, WM_COMPLETION_CHOSEN, PM_REMOVE));
    EXPECT_EQ((UINT)WM_COMPLETION_CHOSEN, msg.message);
    EXPECT_EQ(2u, msg.wParam);
    list.DestroyWindow();
}

TEST_F(QueryWindowTest, ADoubleClickedEntryIsInsertedByTheOwner) {
    type("engine ");
    ASSERT_TRUE(combo.m_pCompletionList);
    HWND list = combo.m_pCompletionList->m_hWnd;
    int line = combo.m_pCompletionList->m_nLineHeight + 2;
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 1 * line + 1));
    pump(form.m_hWnd);
    EXPECT_EQ("engine TITLE", textOf(combo.m_hWnd));
    EXPECT_FALSE(combo.m_pCompletionList);
    EXPECT_FALSE(IsWindow(list));
}

// ------------------------------------------------------------------ category dialog

TEST_F(QueryWindowTest, TheCategoryDialogTurnsTheChoiceIntoTheFilterOnOkOnly) {
    CCategoriesDlg::RecordList records;
    auto add = [&](const char* product, const char* type) {
        auto r = std::make_unique<DocumentRecord>();
        CopyField(r->ProductName, product);
        CopyField(r->DocumentType, type);
        records.push_back(std::move(r));
    };
    add("A", "C");
    add("B", "");
    CCategoriesDlg dlg(&host, &records);
    dlg.CollectCategories();

    std::vector<std::string> lines, productValues;
    whenDialogShows([&](HWND h) {
        productValues = listBoxLines(GetDlgItem(h, IDC_CATEGORY_VALUES));
        chooseCategoryValue(h, 0, "A");
        chooseCategoryValue(h, 0, "B");
        chooseCategoryValue(h, 2, "C");
        lines = listBoxLines(GetDlgItem(h, IDC_CATEGORY_CRITERIA));
        PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), productValues);
    EXPECT_EQ((std::vector<std::string>{"Product = A", "OR Product = B", "AND Type = C"}), lines);
    const CString filter =
        "(<FILTER>(ProductName <CONTAINS> \"A\") <OR> <FILTER>(ProductName <CONTAINS> \"B\")) <AND> "
        "(<FILTER>(DocumentType <CONTAINS> \"C\"))";
    EXPECT_EQ(filter, dlg.m_strFilter);

    // Changes that end with Cancel leave the filter and the choice as they were.
    whenDialogShows([&](HWND h) {
        SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_CATEGORY_CLEAR_ALL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_CATEGORY_CLEAR_ALL));
        lines = listBoxLines(GetDlgItem(h, IDC_CATEGORY_CRITERIA));
        PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(filter, dlg.m_strFilter);

    // Removing a line takes that value out; nothing chosen gives no filter.
    whenDialogShows([&](HWND h) {
        lines = listBoxLines(GetDlgItem(h, IDC_CATEGORY_CRITERIA));
        HWND criteria = GetDlgItem(h, IDC_CATEGORY_CRITERIA);
        for (int i = 0; i < 3; ++i) {
            SendMessageA(criteria, LB_SETCURSEL, 0, 0);
            SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_CATEGORY_REMOVE, BN_CLICKED), (LPARAM)GetDlgItem(h, IDC_CATEGORY_REMOVE));
        }
        PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ((std::vector<std::string>{"Product = A", "OR Product = B", "AND Type = C"}), lines);
    EXPECT_EQ(CString(), dlg.m_strFilter);
}

// ------------------------------------------------------------------ drop targets

// A data source offering a text block of exactly these bytes (no terminator unless given).
std::unique_ptr<COleDataSource> textSource(const std::string& bytes, CLIPFORMAT format = CF_TEXT) {
    auto source = std::make_unique<COleDataSource>();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    source->CacheGlobalData(format, h);
    return source;
}

struct DropResult {
    DWORD enterEffect = 0;
    DWORD dropEffect = 0;
};

// Drags the source's data over the target's window and drops it, as OLE would.
DropResult dropOn(COleDropTarget& target, COleDataSource& source, DWORD allowed, DWORD keys = 0) {
    DropResult r;
    RECT rc;
    GetWindowRect(target.m_hWnd, &rc);
    POINTL pt{rc.left + 2, rc.top + 2};
    IDropTarget* t = target.GetDropTarget();
    r.enterEffect = allowed;
    t->DragEnter(source.GetDataObject(), keys | MK_LBUTTON, pt, &r.enterEffect);
    DWORD over = allowed;
    t->DragOver(keys | MK_LBUTTON, pt, &over);
    r.dropEffect = allowed;
    t->Drop(source.GetDataObject(), keys, pt, &r.dropEffect);
    return r;
}

TEST_F(QueryWindowTest, DroppedTextGoesWhereTheCaretIsApartFromItsNeighbours) {
    CEdit term;
    term.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 20, form.m_hWnd,
                  (HMENU)(UINT_PTR)IDC_TERM1);
    CEditDropTarget target;
    ASSERT_TRUE(target.Register(&term));
    auto net = textSource(std::string("net", 4));
    struct Case { const char* before; int start, end; const char* after; } cases[] = {
        {"ip route", 2, 2, "ip net  route"},
        {"", 0, 0, "net"},
        {"ip route", 0, 0, "net ip route"},
        {"ip route", 8, 8, "ip route net"},
        {"ip route", 3, 8, "ip net"},   // a selection is replaced
    };
    for (const Case& c : cases) {
        term.SetWindowText(c.before);
        term.SetSel(c.start, c.end);
        DropResult r = dropOn(target, *net, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_EQ(c.after, textOf(term.m_hWnd)) << c.before << " " << c.start;
        EXPECT_EQ((DWORD)DROPEFFECT_MOVE, r.dropEffect);
    }
    // Ctrl asks for a copy; a source that allows only copying gets a copy.
    term.SetWindowText("");
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, dropOn(target, *net, DROPEFFECT_COPY | DROPEFFECT_MOVE, MK_CONTROL).dropEffect);
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, dropOn(target, *net, DROPEFFECT_COPY).enterEffect);
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, dropOn(target, *net, DROPEFFECT_COPY).dropEffect);

    // A block without a terminator is read to its own end and no further.
    term.SetWindowText("");
    auto unterminated = textSource("abc");
    dropOn(target, *unterminated, DROPEFFECT_COPY);
    EXPECT_EQ("abc", textOf(term.m_hWnd));

    // Data that is not text is refused: no effect, no change.
    term.SetWindowText("ip");
    auto other = textSource("net", (CLIPFORMAT)RegisterClipboardFormatA("Tessarin Test Format"));
    DropResult refused = dropOn(target, *other, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, refused.enterEffect);
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, refused.dropEffect);
    EXPECT_EQ("ip", textOf(term.m_hWnd));
    target.Revoke();
}

TEST_F(QueryWindowTest, TextDroppedOnTheQueryLineIsAppended) {
    CEditAppendDropTarget target;
    ASSERT_TRUE(target.Register(&combo));
    auto net = textSource(std::string("net", 4));
    dropOn(target, *net, DROPEFFECT_COPY);
    EXPECT_EQ("net", textOf(combo.m_hWnd));
    dropOn(target, *net, DROPEFFECT_COPY);
    EXPECT_EQ("net net", textOf(combo.m_hWnd));
    auto other = textSource("x", CF_BITMAP);
    EXPECT_EQ((DWORD)DROPEFFECT_NONE, dropOn(target, *other, DROPEFFECT_COPY).dropEffect);
    EXPECT_EQ("net net", textOf(combo.m_hWnd));
}

// ------------------------------------------------------------------ word list and occurrences

// Answers the word-list and occurrences requests of the fake document server from a script.
class ServedWindowTest : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        app->m_prefs.m_nDataSrc = 0;
        app->m_prefs.m_strServerPort = server.PortText().c_str();
        server.SetHandler([this](const RecordedRequest&) {
            ++answered;
            if (mode == Broken) return ScriptedReply::Raw("");
            return ScriptedReply::Whole(mode == Empty ? std::string() : reply);
        });
    }
    std::vector<std::string> requests() {
        std::vector<std::string> v;
        for (const RecordedRequest& r : server.Requests()) v.push_back(r.text);
        return v;
    }
    std::string cell(HWND list, int row, int column) {
        char buf[200] = "";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
        return buf;
    }
    // List Words, as its button does, and the words read and listed.
    static void listWords(CWordListDlg& dlg) {
        dlg.OnListWords();
        ASSERT_TRUE(pumpUntil([&] { return !dlg.IsWorking(); }));
    }
    // A click on a heading of the word list.
    static void clickHeading(CWordListDlg& dlg, int column) {
        NMLISTVIEW nm{};
        nm.hdr = {GetDlgItem(dlg.m_hWnd, IDC_WORD_ROWS), IDC_WORD_ROWS, LVN_COLUMNCLICK};
        nm.iItem = -1;
        nm.iSubItem = column;
        SendMessageA(dlg.m_hWnd, WM_NOTIFY, IDC_WORD_ROWS, (LPARAM)&nm);
    }
    // The same, and the words sorted.
    static void sortWords(CWordListDlg& dlg, int column) {
        clickHeading(dlg, column);
        ASSERT_TRUE(pumpUntil([&] { return !dlg.IsWorking(); }));
    }
    static std::string rows(const std::vector<std::pair<std::string, std::string>>& cells) {
        std::string r = std::to_string(cells.size()) + ";";
        for (const auto& c : cells) r += "<TR><TD>" + c.first + "</TD><TD>" + c.second + "</TD></TR>\r\n";
        return r + "</TABLE>\r\n";
    }
    FakeDocServer server;
    // The page or word messages among those shown.
    std::vector<UINT> shown(std::initializer_list<UINT> ids) {
        std::vector<UINT> v;
        for (const auto& c : messages.calls)
            if (std::find(ids.begin(), ids.end(), c.id) != ids.end()) v.push_back(c.id);
        return v;
    }
    std::string reply;
    enum { Replying, Empty, Broken } mode = Replying;
    int answered = 0;
};

TEST_F(ServedWindowTest, TheWordListAsksForTheCleanedPrefixAndListsEveryWord) {
    std::vector<CollectionRecord> collections(2);
    strcpy(collections[0].name, "First");
    collections[0].selected = 1;
    strcpy(collections[1].name, "Second");
    collections[1].selected = 1;
    CWordListDlg dlg(nullptr, &collections);
    ASSERT_TRUE(dlg.Create(IDD_WORD_LIST, &host));
    HWND list = GetDlgItem(dlg.m_hWnd, IDC_WORD_ROWS);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_LIST_WORDS)));
    SetDlgItemTextA(dlg.m_hWnd, IDC_WORD_PREFIX, "ab?c*");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_LIST_WORDS)));

    std::string longWord(150, 'w');
    reply = rows({{"abcd", "12"}, {longWord, "3"}, {"ABCE", "7"}, {"", "1"}, {"nocount", ""}, {"after", "2"}});
    listWords(dlg);
    EXPECT_EQ("abc", textOf(GetDlgItem(dlg.m_hWnd, IDC_WORD_PREFIX)));
    EXPECT_EQ((std::vector<std::string>{"5304;2;First;Second;;MISC;HTML;;;0;;abc*"}), requests());
    // A row without a word or a count is left out, and the rows behind it are listed; a word is
    // kept to 99 characters.
    ASSERT_EQ(4, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("12", cell(list, 0, 0));
    EXPECT_EQ("abcd", cell(list, 0, 1));
    EXPECT_EQ(std::string(99, 'w'), cell(list, 1, 1));
    EXPECT_EQ("after", cell(list, 3, 1));
    EXPECT_EQ("2", cell(list, 3, 0));
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_INSERT_WORDS)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_LIST_WORDS)));
    EXPECT_TRUE(messages.calls.empty());

    // Sorting by a column's header is ascending, the words without regard to case.
    for (int click = 0; click < 2; ++click) {
        sortWords(dlg, 1);
        EXPECT_EQ("abcd", cell(list, 0, 1));
        EXPECT_EQ("ABCE", cell(list, 1, 1));
    }
    sortWords(dlg, 0);
    EXPECT_EQ("2", cell(list, 0, 0));
    EXPECT_EQ("12", cell(list, 3, 0));

    // More words than a 16-bit row number counts, listed in one pass.
    std::string many = "33000;";
    for (int i = 0; i < 33000; ++i) many += "<TR><TD>w" + std::to_string(i) + "</TD><TD>1</TD></TR>";
    reply = many + "</TABLE>";
    listWords(dlg);
    EXPECT_EQ(33000, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("w32999", cell(list, 32999, 1));

    // A request that fails, or finds nothing, empties the list and says so.
    mode = Broken;
    listWords(dlg);
    EXPECT_EQ(0, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ((std::vector<UINT>{IDS_NO_WORDS}), shown({IDS_NO_WORDS}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_INSERT_WORDS)));
    mode = Replying;
    reply = rows({{"abcd", "12"}});
    listWords(dlg);
    EXPECT_EQ(1, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    mode = Empty;
    listWords(dlg);
    EXPECT_EQ(0, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ((std::vector<UINT>{IDS_NO_WORDS, IDS_NO_WORDS}), shown({IDS_NO_WORDS}));
    // A reply whose rows are all damaged lists nothing, and says so.
    mode = Replying;
    reply = rows({{"", "4"}, {"abcd", "x"}});
    listWords(dlg);
    EXPECT_EQ(0, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(3u, shown({IDS_NO_WORDS}).size());

    // A prefix of wildcards alone sends nothing.
    int before = answered;
    SetDlgItemTextA(dlg.m_hWnd, IDC_WORD_PREFIX, "?*");
    listWords(dlg);
    EXPECT_EQ(before, answered);
    EXPECT_EQ(4u, shown({IDS_NO_WORDS}).size());
    dlg.DestroyWindow();
}

TEST_F(ServedWindowTest, TheOccurrencesWindowListsPagesAndKeepsItsOwnRecord) {
    auto record = std::make_unique<DocumentRecord>();
    CopyField(record->CollectionName, "guides");
    CopyField(record->VdkVgwKey, "guides\\docs\\lx4.pdf");
    CopyField(record->DocumentNumber, "KW-1035");
    reply = rows({{"3", "7"}, {"10", "1"}, {"12", ""}});
    CSearchOccurrencesDlg dlg(nullptr, record.get(), "(<MANY>battery)");
    ASSERT_TRUE(dlg.Create(IDD_OCCURRENCES, nullptr));
    HWND list = GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_PAGES);
    EXPECT_EQ((std::vector<std::string>{"5305;1;guides;guides\\docs\\lx4.pdf;;HTML;;;0;;(<MANY>battery)"}), requests());
    ASSERT_EQ(2, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("3", cell(list, 0, 0));
    EXPECT_EQ("7", cell(list, 0, 1));
    EXPECT_EQ("10", cell(list, 1, 0));
    EXPECT_EQ("1", cell(list, 1, 1));
    EXPECT_TRUE(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED));
    EXPECT_EQ("2", textOf(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_COUNT)));
    EXPECT_EQ("guides", textOf(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_COLLECTION)));
    EXPECT_EQ("KW-1035", textOf(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_NUMBER)));
    // Without the viewer's automation the window can only open the document.
    EXPECT_FALSE(shownStyle(dlg.m_hWnd, IDC_OCCURRENCE_GOTO));
    EXPECT_TRUE(shownStyle(dlg.m_hWnd, IDC_OCCURRENCE_OPEN));

    // Sorting by occurrences is ascending, however often it is asked for.
    for (int click = 0; click < 2; ++click) {
        NMLISTVIEW nm{};
        nm.hdr = {list, IDC_OCCURRENCE_PAGES, LVN_COLUMNCLICK};
        nm.iSubItem = 1;
        SendMessageA(dlg.m_hWnd, WM_NOTIFY, IDC_OCCURRENCE_PAGES, (LPARAM)&nm);
        EXPECT_EQ("10", cell(list, 0, 0));
    }

    // The same record again keeps the rows whatever the query; the record is the window's own,
    // so the document window that lent it may go.
    int before = answered;
    dlg.Refresh(record.get(), "(<MANY>other)");
    EXPECT_EQ(before, answered);
    DocumentRecord again = *record;
    record.reset();
    EXPECT_STREQ("guides\\docs\\lx4.pdf", dlg.m_record.VdkVgwKey);
    // Another record, even for the same document, asks again.
    reply = rows({{"5", "2"}});
    dlg.Refresh(&again, "(<MANY>pump)");
    EXPECT_EQ(before + 1, answered);
    EXPECT_EQ("5305;1;guides;guides\\docs\\lx4.pdf;;HTML;;;0;;(<MANY>pump)", requests().back());
    ASSERT_EQ(1, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("5", cell(list, 0, 0));

    // An empty reply leaves the list empty and says nothing.
    mode = Empty;
    DocumentRecord third = again;
    dlg.Refresh(&third, "(<MANY>valve)");
    EXPECT_EQ(0, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_TRUE(messages.calls.empty());
    dlg.DestroyWindow();
}

// A key that would add fields to the request (a ";" or a control character) is refused with the
// message of a document that cannot be read, and nothing is sent.
TEST_F(ServedWindowTest, TheOccurrencesOfADocumentWhoseKeyTheRequestCannotCarryAreNotAskedFor) {
    for (const char* key : {"guides\\docs\\a;b.pdf", "guides\\docs\\a\tb.pdf"}) {
        SCOPED_TRACE(key);
        DocumentRecord record;
        CopyField(record.CollectionName, "guides");
        CopyField(record.VdkVgwKey, key);
        reply = rows({{"3", "7"}});
        int before = answered;
        size_t asked = requests().size();
        messages.calls.clear();
        CSearchOccurrencesDlg dlg(nullptr, &record, "(<MANY>battery)");
        ASSERT_TRUE(dlg.Create(IDD_OCCURRENCES, nullptr));
        EXPECT_EQ(before, answered);
        EXPECT_EQ(asked, requests().size());
        EXPECT_EQ(0, (int)SendMessageA(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_PAGES), LVM_GETITEMCOUNT, 0, 0));
        ASSERT_EQ(1u, messages.calls.size());
        EXPECT_EQ(UINT(IDS_DOCUMENT_NOT_READ), messages.calls[0].id);
        dlg.DestroyWindow();
    }
}

TEST_F(ServedWindowTest, ARowWhoseNumberDoesNotFitOrThatHoldsANulIsLeftOutAlone) {
    std::vector<CollectionRecord> collections(1);
    strcpy(collections[0].name, "First");
    collections[0].selected = 1;
    CWordListDlg words(nullptr, &collections);
    ASSERT_TRUE(words.Create(IDD_WORD_LIST, &host));
    SetDlgItemTextA(words.m_hWnd, IDC_WORD_PREFIX, "ab");
    reply = rows({{"able", "5"}, {"about", "99999999999"}, {"above", "-2"}, {std::string("ab\0c", 4), "3"},
                  {"abs", "2147483647"}});
    listWords(words);
    HWND list = GetDlgItem(words.m_hWnd, IDC_WORD_ROWS);
    ASSERT_EQ(2, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("able", cell(list, 0, 1));
    EXPECT_EQ("5", cell(list, 0, 0));
    EXPECT_EQ("abs", cell(list, 1, 1));
    EXPECT_EQ("2147483647", cell(list, 1, 0));
    words.DestroyWindow();

    DocumentRecord record;
    CopyField(record.CollectionName, "guides");
    CopyField(record.VdkVgwKey, "guides\\docs\\lx4.pdf");
    reply = rows({{"3", "7"}, {"99999999999", "1"}, {"4", "4294967297"}, {"-1", "2"}, {std::string("5\0", 2), "1"}, {"12", "1"}});
    CSearchOccurrencesDlg pages(nullptr, &record, "(<MANY>battery)");
    ASSERT_TRUE(pages.Create(IDD_OCCURRENCES, nullptr));
    list = GetDlgItem(pages.m_hWnd, IDC_OCCURRENCE_PAGES);
    ASSERT_EQ(2, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("3", cell(list, 0, 0));
    EXPECT_EQ("7", cell(list, 0, 1));
    EXPECT_EQ("12", cell(list, 1, 0));
    EXPECT_EQ("2", textOf(GetDlgItem(pages.m_hWnd, IDC_OCCURRENCE_COUNT)));
    pages.DestroyWindow();
    EXPECT_TRUE(messages.calls.empty());
}

// How long the window of this thread takes at most to answer, asked from another thread every
// few milliseconds for the length of the block.
class AnswerWatch {
public:
    explicit AnswerWatch(HWND hWnd) : m_thread([this, hWnd] {
        while (!m_stop) {
            LARGE_INTEGER a, b;
            QueryPerformanceCounter(&a);
            DWORD_PTR result = 0;
            SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
            QueryPerformanceCounter(&b);
            m_longest = std::max(m_longest.load(), ms(b.QuadPart - a.QuadPart));
            Sleep(5);
        }
    }) {}
    ~AnswerWatch() { Stop(); }
    // The longest answer, in milliseconds.
    double Stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        return m_longest;
    }
    static double ms(LONGLONG ticks) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(ticks) * 1000.0 / double(f.QuadPart);
    }
private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_longest{0};
    std::thread m_thread;
};

// 400,000 words read and sorted while the window answers: the longest answer is a small part of
// a sort's time (sorted on the window's thread, it was all of it), and a List or another click on
// a heading meanwhile is refused. Prints the times.
TEST_F(ServedWindowTest, FourHundredThousandWordsAreListedAndSortedWhileTheWindowAnswers) {
    const int kWords = 400000;
    std::string body;
    body.reserve(size_t(kWords) * 40);
    for (int i = 1; i <= kWords; ++i) {
        // Every thousandth word capitalised and numbered backwards: those sort first.
        char word[16];
        if (i % 1000) snprintf(word, sizeof word, "w%d", 1000000 + i);
        else snprintf(word, sizeof word, "W%07d", 401 - i / 1000);
        body += "<TR><TD>" + std::string(word) + "</TD>\r\n<TD>" + std::to_string(i % 1000) + "</TD>\r\n</TR>\r\n";
    }
    reply = body + "</TABLE>\r\n";
    std::vector<CollectionRecord> collections(1);
    strcpy(collections[0].name, "First");
    collections[0].selected = 1;
    CWordListDlg dlg(nullptr, &collections);
    ASSERT_TRUE(dlg.Create(IDD_WORD_LIST, &host));
    SetDlgItemTextA(dlg.m_hWnd, IDC_WORD_PREFIX, "w");
    HWND list = GetDlgItem(dlg.m_hWnd, IDC_WORD_ROWS);
    HWND listButton = GetDlgItem(dlg.m_hWnd, IDC_LIST_WORDS);
    // A step's time and the longest answer of the window meanwhile.
    struct Step { double ms, longest; };
    auto watched = [&](const std::function<void()>& start) {
        AnswerWatch watch(dlg.m_hWnd);
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        start();
        EXPECT_TRUE(pumpUntil([&] { return !dlg.IsWorking(); }));
        QueryPerformanceCounter(&b);
        return Step{AnswerWatch::ms(b.QuadPart - a.QuadPart), watch.Stop()};
    };

    Step listed = watched([&] { dlg.OnListWords(); });
    ASSERT_EQ(kWords, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("w1000001", cell(list, 0, 1));
    EXPECT_EQ("W0000001", cell(list, kWords - 1, 1));
    // The row chosen before the sorts goes along with its word.
    SendMessageA(list, LVM_ENSUREVISIBLE, 5, FALSE);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, 5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    // While the words sort, List and the other heading are refused: the order is the word's.
    const int asked = answered;
    Step byWord = watched([&] {
        clickHeading(dlg, 1);
        EXPECT_TRUE(dlg.IsWorking());
        EXPECT_FALSE(IsWindowEnabled(listButton));
        clickHeading(dlg, 0);
        dlg.OnListWords();
    });
    EXPECT_EQ(asked, answered);
    EXPECT_TRUE(IsWindowEnabled(listButton));
    EXPECT_EQ("W0000001", cell(list, 0, 1));
    EXPECT_EQ("W0000002", cell(list, 1, 1));
    EXPECT_EQ("w1000001", cell(list, 400, 1));
    EXPECT_EQ("w1399999", cell(list, kWords - 1, 1));
    int chosen = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    EXPECT_EQ("w1000006", cell(list, chosen, 1));

    Step byCount = watched([&] { clickHeading(dlg, 0); });
    EXPECT_EQ("0", cell(list, 0, 0));
    EXPECT_EQ("999", cell(list, kWords - 1, 0));
    chosen = (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    EXPECT_EQ("w1000006", cell(list, chosen, 1));
    EXPECT_EQ(chosen, (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED));

    Step again = watched([&] { clickHeading(dlg, 1); });
    EXPECT_EQ("W0000001", cell(list, 0, 1));
    // Listed again: the rows before give way to the new ones.
    Step relisted = watched([&] { dlg.OnListWords(); });
    EXPECT_EQ(kWords, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ("w1000001", cell(list, 0, 1));
    printf("%d words (%zu bytes), in ms with the longest answer meanwhile: listed %.0f (%.0f); sorted by word %.0f (%.0f), "
           "by occurrences %.0f (%.0f), by word again %.0f (%.0f); listed again %.0f (%.0f)\n", kWords, reply.size(),
           listed.ms, listed.longest, byWord.ms, byWord.longest, byCount.ms, byCount.longest, again.ms, again.longest,
           relisted.ms, relisted.longest);
    for (const Step& sort : {byWord, again}) EXPECT_LT(sort.longest, sort.ms / 2);

    // Closed while it sorts, the window goes without waiting for the sort's end.
    LARGE_INTEGER a, b;
    clickHeading(dlg, 0);
    ASSERT_TRUE(pumpUntil([&] { return !dlg.IsWorking(); }));
    clickHeading(dlg, 1);
    ASSERT_TRUE(dlg.IsWorking());
    QueryPerformanceCounter(&a);
    dlg.DestroyWindow();
    QueryPerformanceCounter(&b);
    const double closed = AnswerWatch::ms(b.QuadPart - a.QuadPart);
    printf("closed during a sort in %.0f ms\n", closed);
    EXPECT_LT(closed, std::min(byWord.ms, again.ms) / 2);
    EXPECT_FALSE(dlg.IsWorking());
}

// ------------------------------------------------------------------ turning the viewer's pages

bool waitFor(const std::function<bool()>& cond, DWORD ms) {
    for (DWORD start = GetTickCount(); !cond(); Sleep(50)) {
        if (GetTickCount() - start > ms) return false;
        pump(nullptr);
    }
    return true;
}

TEST_F(ServedWindowTest, GoToPageTurnsTheViewersActiveDocument) {
    ASSERT_TRUE(testviewer::EnsureAutomationKeys(testpdf::BinFolder() + "\\Viewer\\Acrobat.exe"));
    std::string dir = testpdf::MakeTempFolder("tess-occurrences");
    std::string name = "Occurrences-" + std::to_string(GetCurrentProcessId()) + ".pdf";
    ASSERT_TRUE(testpdf::WriteFileBytes(dir + "\\" + name, testpdf::MakePdf(12)));
    std::string program = testpdf::BinFolder() + "\\Viewer\\Acrobat.exe";
    std::string cmd = "\"" + program + "\" \"" + dir + "\\" + name + "\"";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_TRUE(waitFor([&] { return FindWindowA(viewer::kDocumentWindowClass, name.c_str()) != nullptr; }, 15000));

    app->m_prefs.m_nViewingMethod = 0;
    app->m_prefs.m_bIsReader = 0;
    app->m_prefs.m_strHelperName = program.c_str();
    DocumentRecord record;
    CopyField(record.CollectionName, "guides");
    CopyField(record.VdkVgwKey, "guides\\docs\\lx4.pdf");
    // Pages 3, 12 (the last), 13 (one beyond) and 0 (none).
    reply = rows({{"3", "7"}, {"12", "1"}, {"13", "2"}, {"0", "1"}});
    {
        CSearchOccurrencesDlg dlg(nullptr, &record, "(<MANY>battery)");
        ASSERT_TRUE(dlg.Create(IDD_OCCURRENCES, nullptr));
        ASSERT_TRUE(app->m_pAcroApp) << "the window starts the viewer's automation";
        EXPECT_EQ(1, dlg.m_bAutomation);
        EXPECT_TRUE(shownStyle(dlg.m_hWnd, IDC_OCCURRENCE_GOTO));
        EXPECT_FALSE(shownStyle(dlg.m_hWnd, IDC_OCCURRENCE_OPEN));
        // Row 0 selected: Previous off, Next on.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_PREVIOUS)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_NEXT)));

        auto pageShown = [&]() -> LONG {
            IDispatch* doc = testdisp::CallObject(app->m_pAcroApp->m_lpDispatch, viewer::kAppGetActiveDoc);
            if (!doc) return -1;
            IDispatch* view = testdisp::CallObject(doc, viewer::kAVDocGetAVPageView);
            LONG page = view ? testdisp::CallLong(view, viewer::kPageViewGetPageNum) : -1;
            if (view) view->Release();
            doc->Release();
            return page;
        };
        // The record is opened first, which makes it the viewer's active document.
        dlg.GoToOccurrence();
        EXPECT_EQ(2, pageShown());
        EXPECT_EQ((std::vector<std::string>{"guides\\docs\\lx4.pdf"}), app->opened);
        dlg.OnNext();
        EXPECT_EQ(11, pageShown());   // the last page is turned to
        EXPECT_TRUE(shown({IDS_PAGE_BEYOND_DOCUMENT, IDS_NO_VIEWER_PAGE}).empty());

        // A page beyond the document and a page below 1 are refused; the view stays.
        dlg.OnNext();
        EXPECT_EQ((std::vector<UINT>{IDS_PAGE_BEYOND_DOCUMENT}), shown({IDS_PAGE_BEYOND_DOCUMENT, IDS_NO_VIEWER_PAGE}));
        EXPECT_NE(std::string::npos, messages.calls.back().text.str().find("12 is not in the document, which has 12"));
        EXPECT_TRUE(messages.calls.back().flags & MB_ICONSTOP);
        HWND pages = GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_PAGES);
        EXPECT_EQ(2, (int)SendMessageA(pages, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_PREVIOUS)));
        dlg.OnNext();   // the row with page 0
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg.m_hWnd, IDC_OCCURRENCE_NEXT)));
        EXPECT_EQ(2u, shown({IDS_PAGE_BEYOND_DOCUMENT}).size());
        EXPECT_EQ(11, pageShown());
        // Next on the last row does nothing.
        size_t opened = app->opened.size();
        dlg.OnNext();
        EXPECT_EQ(opened, app->opened.size());
        EXPECT_EQ(2u, shown({IDS_PAGE_BEYOND_DOCUMENT, IDS_NO_VIEWER_PAGE}).size());
        dlg.DestroyWindow();
    }
    app->StopAcrobatAutomation();
    if (HWND w = FindWindowA(viewer::kDocumentWindowClass, name.c_str())) PostMessageA(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    testpdf::RemoveFolder(dir);
}

} // namespace
