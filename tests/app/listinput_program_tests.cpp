// Whole-program runs of Tessarin.exe driven on its result list as a user drives it: clicks and
// keys posted to the list, documents opened in the viewer stand-in (whose windows are recorded)
// or in Tessarin's own windows, the documents served by the test's document server.
#include "ProgramDriver.h"

using namespace programdriver;

namespace {

const WPARAM ID_DOCUMENT_INFO_CMD = 32794;
const WPARAM ID_NEXT_DOCUMENT_CMD = 32802;
const int kOccurrences = 1034;
const int kOpen = 1035;
const int kSearch = 1052;

// The file of the listed document with the title "Document N": docN.pdf.
std::string fileOf(const std::string& title) { return "doc" + title.substr(title.rfind(' ') + 1) + ".pdf"; }

// The document window of Tessarin's own whose title ends with the text, once it shows the
// plug-in's view (within 20 s); null when none came.
HWND documentWindow(HWND main, const char* title) {
    std::pair<const char*, HWND> look(title, nullptr);
    waitFor([&] {
        EnumChildWindows(main, [](HWND h, LPARAM l) -> BOOL {
            auto* look = reinterpret_cast<std::pair<const char*, HWND>*>(l);
            std::string text = textOf(h), end = look->first;
            if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0 ||
                !findDescendant(h, "TessPdfPluginView"))
                return TRUE;
            look->second = h;
            return FALSE;
        }, reinterpret_cast<LPARAM>(&look));
        return look.second != nullptr;
    }, 20000);
    return look.second;
}

class ListInputProgramTest : public ViewingProgramTest {
protected:
    ListInputProgramTest() : m_hosted(kPrefs, {"PluginLoc", "Timeout"}) {}
    void SetUp() override {
        ViewingProgramTest::SetUp();
        m_cache = std::make_unique<CacheFolder>(m_library + " cache");
        setDword(kPrefs, "ServerDocTransferMode", 0);
        setDword(kPrefs, "Timeout", 120000);
        setString(kPrefs, "PluginLoc", buildFolder() + "bin\\Viewer\\Browser");
        library.documents = {{"manuals", 30}};
        server.SetHandler([this](const RecordedRequest& r) {
            std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
            if (f[0] == "5151") {
                ++m_ranges;
                return ScriptedReply::Whole(ByteRange(f[2]).Of(m_pdf));
            }
            if (f[0] == "5250") {
                ++m_hitLists;
                return ScriptedReply::Whole("<XML><Highlight><loc pg=0 pos=3></Highlight></XML>");
            }
            return library.Answer(r);
        });
        useServer(server);
    }
    void TearDown() override {
        ViewingProgramTest::TearDown();
        m_cache.reset();
    }
    // Whether the list comes to have the row alone selected, and focused, and keeps it so.
    static bool settlesOn(HWND list, int row) {
        auto alone = [&] { return selectedRows(list) == std::vector<int>{row} && focusedRow(list) == row; };
        if (!waitFor(alone, 5000)) return false;
        Sleep(300);
        return alone();
    }
    static std::string currentRows(HWND list) {
        std::string text = "selected:";
        for (int row : selectedRows(list)) text += " " + std::to_string(row);
        return text + "; focused: " + std::to_string(focusedRow(list));
    }
    // Does what the user does, then waits for the viewer stand-in's window that comes: its title,
    // or "" when none came within 20 s.
    static std::string openedBy(const std::function<void()>& act) {
        std::vector<std::string> before = viewerWindows();
        act();
        std::string opened;
        waitFor([&] {
            for (const std::string& t : viewerWindows())
                if (std::find(before.begin(), before.end(), t) == before.end()) opened = t;
            return !opened.empty();
        }, 20000);
        return opened;
    }

    // Searches the form's first row for the term while the server finds that many documents and
    // sends a page of 100 of them every delayMs; true once the first page is listed and the search
    // still runs.
    bool startSlowSearch(const Browser& b, int documents, DWORD delayMs) {
        library.documents["manuals"] = documents;
        library.pageDelayMs = delayMs;
        SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM) "oil");
        clickButton(b.form, kSearch);
        return waitFor([&] { return !b.idle(); }, 5000) && waitFor([&] { return b.rows() >= 100; }, 15000) && !b.idle();
    }

    SavedValues m_hosted;
    std::unique_ptr<CacheFolder> m_cache;
    FakeDocServer server;
    FakeSearchLibrary library = manualsLibrary();
    const std::string m_pdf = serverPdf();
    std::atomic<int> m_ranges{0}, m_hitLists{0};
};

// A click on a row, or a key that moves in the list, leaves that row alone selected, focused and
// current; a control-click that leaves no row selected selects the focused one again. Enter,
// Document Information, Next Document, Open and a double click act on the row chosen last.
// (Before, the row selected before stayed selected beside the new one, and these acted on it.)
TEST_F(ListInputProgramTest, AClickOrAKeyLeavesTheChosenRowAloneCurrentAndWhatActsOnTheCurrentRowActsOnIt) {
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    HWND main = windowOf(app, false);
    ASSERT_TRUE(clickRow(list, 0));
    ASSERT_TRUE(settlesOn(list, 0)) << currentRows(list);
    const int last = b.rows() - 1;

    auto key = [&](UINT vk) {
        return [&, vk] {
            pressKey(list, vk);
            return true;
        };
    };
    const struct {
        const char* what;
        std::function<bool()> act;
        int row;   // -1: the row the list moved its focus to, below the one before
    } steps[] = {
        {"a click on row 4", [&] { return clickRow(list, 4); }, 4},
        {"Down", key(VK_DOWN), 5},
        {"Up", key(VK_UP), 4},
        {"End", key(VK_END), last},
        {"Home", key(VK_HOME), 0},
        {"Page Down", key(VK_NEXT), -1},
        {"a click on row 2", [&] { return clickRow(list, 2); }, 2},
        {"a control-click on the selected row", [&] { return clickRow(list, 2, MK_CONTROL); }, 2},
        {"a click on row 3", [&] { return clickRow(list, 3); }, 3},
    };
    int before = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.act());
        int row = s.row;
        if (row < 0) {
            EXPECT_TRUE(waitFor([&] { return focusedRow(list) > before; }, 5000)) << currentRows(list);
            row = focusedRow(list);
        }
        EXPECT_TRUE(settlesOn(list, row)) << currentRows(list);
        before = row;
    }
    ASSERT_EQ(3, focusedRow(list));

    // Enter opens the current row's document.
    EXPECT_EQ(fileOf(b.cell(3, 3)), openedBy([&] { pressKey(list, VK_RETURN); })) << app.errors();
    EXPECT_TRUE(settlesOn(list, 3)) << currentRows(list);

    // Document Information tells of it.
    PostMessageA(main, WM_COMMAND, ID_DOCUMENT_INFO_CMD, 0);
    HWND info = waitDialogTitled(app, "Document Information", 10000);
    ASSERT_TRUE(info) << app.errors();
    EXPECT_EQ(b.cell(3, 3), controlTextOf(GetDlgItem(info, 1079)));
    EXPECT_EQ(b.cell(3, 1), controlTextOf(GetDlgItem(info, 1080)));
    PostMessageA(info, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(info); }, 5000));

    // Next Document opens the row after it, which becomes the current row.
    EXPECT_EQ(fileOf(b.cell(4, 3)), openedBy([&] { PostMessageA(main, WM_COMMAND, ID_NEXT_DOCUMENT_CMD, 0); }))
        << app.errors();
    EXPECT_TRUE(settlesOn(list, 4)) << currentRows(list);

    // Open after a click, and a double click.
    ASSERT_TRUE(clickRow(list, 6));
    EXPECT_TRUE(settlesOn(list, 6)) << currentRows(list);
    EXPECT_EQ(fileOf(b.cell(6, 3)), openedBy([&] { clickButton(b.form, kOpen); })) << app.errors();
    EXPECT_EQ(fileOf(b.cell(1, 3)), openedBy([&] { ASSERT_TRUE(doubleClickRow(list, 1)); })) << app.errors();
    EXPECT_TRUE(settlesOn(list, 1)) << currentRows(list);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

// A document opened in the viewer program gets its hit list; opened afterwards in a window of
// Tessarin's own, its row stays the current one, and activating a document window makes its
// document's row current. (Before, a document whose hit list had been fetched was never found in
// the list again: its window left the list without a current row.)
TEST_F(ListInputProgramTest, ADocumentWindowMakesItsDocumentsRowCurrentAfterTheViewerProgramHadIt) {
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", "16384");
    Process app(tessarin(), m_errors);
    SetEnvironmentVariableA("TESS_BROWSERPLUGIN_READY", nullptr);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 30 documents listed in manuals")) << b.status() << app.errors();
    HWND list = b.list();
    HWND main = windowOf(app, false);
    const int second = b.rowTitled("Document 2"), third = b.rowTitled("Document 3");
    ASSERT_GE(second, 0);
    ASSERT_GE(third, 0);

    // In the viewer program first: the listed document gets its hit list.
    ASSERT_TRUE(clickRow(list, second));
    ASSERT_TRUE(settlesOn(list, second)) << currentRows(list);
    EXPECT_EQ("doc2.pdf", openedBy([&] { clickButton(b.form, kOpen); })) << app.errors();
    EXPECT_EQ(1, m_hitLists);

    // Documents in Tessarin's own windows from now on.
    HWND sheet = openPreferences(app);
    ASSERT_TRUE(sheet) << app.errors();
    HWND page = showPage(sheet, 2);
    SendDlgItemMessageA(page, 1105, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(page, 1107, BM_SETCHECK, BST_CHECKED, 0);
    clickButton(page, 1107);
    clickButton(sheet, IDOK);
    DWORD method = 0;
    ASSERT_TRUE(waitFor([&] { return readDword(kPrefs, "ViewingMethod", method) && method == 1; }, 10000)) << app.errors();
    ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));

    ASSERT_TRUE(doubleClickRow(list, second));
    HWND secondWindow = documentWindow(main, "Document 2");
    ASSERT_TRUE(secondWindow) << app.errors();
    EXPECT_TRUE(settlesOn(list, second)) << currentRows(list);

    ASSERT_TRUE(doubleClickRow(list, third));
    HWND thirdWindow = documentWindow(main, "Document 3");
    ASSERT_TRUE(thirdWindow) << app.errors();
    EXPECT_TRUE(settlesOn(list, third)) << currentRows(list);

    // The user brings the first document window to the front again.
    SendMessageA(GetParent(secondWindow), WM_MDIACTIVATE, (WPARAM)secondWindow, 0);
    EXPECT_TRUE(settlesOn(list, second)) << currentRows(list);
    SendMessageA(GetParent(thirdWindow), WM_MDIACTIVATE, (WPARAM)thirdWindow, 0);
    EXPECT_TRUE(settlesOn(list, third)) << currentRows(list);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
    EXPECT_EQ(std::string::npos, app.errors().find("message ")) << app.errors();
}

// While a search runs, Open stays disabled though the list has the focus, and neither a double
// click nor Open opens a document: no byte of one is asked for. Once the search has
// stopped, Open opens the row chosen. (Before, Open was enabled again as soon as the list had the
// focus, and it opened the document in the middle of the search.)
TEST_F(ListInputProgramTest, WhileASearchRunsNothingIsOpenedFromTheList) {
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    HWND open = GetDlgItem(b.form, kOpen);

    // A search that finds a thousand documents, a page of 100 every 1.5 s.
    library.documents["manuals"] = 1000;
    library.pageDelayMs = 1500;
    SendMessageA(GetDlgItem(b.form, 1022), WM_SETTEXT, 0, (LPARAM) "oil");
    clickButton(b.form, kSearch);
    ASSERT_TRUE(waitFor([&] { return !b.idle(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return b.rows() >= 100; }, 10000)) << b.status();

    ASSERT_TRUE(clickRow(list, 2));
    pressKey(list, VK_DOWN);
    for (int i = 0; i < 10; ++i, Sleep(100)) EXPECT_FALSE(IsWindowEnabled(open)) << i;
    ASSERT_TRUE(doubleClickRow(list, 1));
    clickButton(b.form, kOpen);
    Sleep(2000);
    EXPECT_FALSE(b.idle()) << "the search ended before the checks were done";
    EXPECT_FALSE(IsWindowEnabled(open));
    EXPECT_EQ(0, m_ranges);
    EXPECT_TRUE(viewerWindows().empty());

    // Stop; then Open opens the row chosen last.
    clickButton(b.form, kSearch);
    ASSERT_TRUE(waitFor([&] { return b.idle(); }, 15000)) << b.status();
    const int row = (int)SendMessageA(list, LVM_GETTOPINDEX, 0, 0) + 2;
    ASSERT_TRUE(clickRow(list, row));
    ASSERT_TRUE(settlesOn(list, row)) << currentRows(list);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(open) != 0; }, 5000));
    EXPECT_EQ(fileOf(b.cell(row, 3)), openedBy([&] { clickButton(b.form, kOpen); })) << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// The rows the user chooses while a search's rows arrive are the chosen ones when it ends: the end
// selects and focuses the first row only when the user chose none. Enter then opens the first
// chosen row's document. (Before, the end selected and focused row 0 beside the user's rows, and
// Open and Enter acted on it.)
TEST_F(ListInputProgramTest, TheRowsChosenWhileRowsArriveStayChosenWhenTheSearchEnds) {
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    const struct {
        const char* what;
        std::vector<std::pair<int, WPARAM>> clicks;
        std::vector<int> selected;
        int focused;
    } cases[] = {
        {"a click on row 5", {{5, 0}}, {5}, 5},
        {"a click on row 3, then a shift-click on row 6", {{3, 0}, {6, MK_SHIFT}}, {3, 4, 5, 6}, 6},
        {"a click on row 2, then a control-click on row 7", {{2, 0}, {7, MK_CONTROL}}, {2, 7}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startSlowSearch(b, 300, 1000)) << b.status();
        for (const auto& click : c.clicks) ASSERT_TRUE(clickRow(list, click.first, click.second));
        ASSERT_TRUE(waitFor([&] { return focusedRow(list) == c.focused && selectedRows(list) == c.selected; }, 5000))
            << currentRows(list);
        ASSERT_FALSE(b.idle()) << "the search ended before the rows were chosen";
        ASSERT_TRUE(b.waitStatus("All 300 documents listed in manuals")) << b.status();
        Sleep(300);
        EXPECT_EQ(c.selected, selectedRows(list)) << currentRows(list);
        EXPECT_EQ(c.focused, focusedRow(list));
    }
    EXPECT_EQ(fileOf(b.cell(2, 3)), openedBy([&] { pressKey(list, VK_RETURN); })) << app.errors();

    // A search during which the user chose nothing ends on the first row.
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 300 documents listed in manuals")) << b.status();
    EXPECT_TRUE(settlesOn(list, 0)) << currentRows(list);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// While rows arrive, Occurrences stays disabled though a row is chosen and the query has a
// full-text term, and Enter in the list neither opens a document nor ends the search. Stop ends
// it, and the status says the list was stopped; a search that runs to its end says nothing of it.
// (Before, Occurrences was enabled, Enter pressed the form's default button, Stop, and the cut
// list's status read like a complete one.)
TEST_F(ListInputProgramTest, WhileRowsArriveOnlyStopEndsTheSearchAndAStoppedListSaysSo) {
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    HWND occurrences = GetDlgItem(b.form, kOccurrences);

    ASSERT_TRUE(startSlowSearch(b, 300, 1500)) << b.status();
    ASSERT_TRUE(clickRow(list, 4));
    for (int i = 0; i < 10; ++i, Sleep(100)) EXPECT_FALSE(IsWindowEnabled(occurrences)) << i;
    pressKey(list, VK_RETURN);
    Sleep(1000);
    EXPECT_FALSE(b.idle()) << "Enter ended the search: " << b.status();
    EXPECT_FALSE(IsWindowEnabled(occurrences));
    EXPECT_TRUE(b.waitStatus("All 300 documents listed in manuals")) << b.status();
    EXPECT_EQ(0, m_ranges);
    EXPECT_TRUE(viewerWindows().empty());
    EXPECT_TRUE(settlesOn(list, 4)) << currentRows(list);
    EXPECT_TRUE(waitFor([&] { return IsWindowEnabled(occurrences) != 0; }, 5000));

    ASSERT_TRUE(startSlowSearch(b, 300, 1500)) << b.status();
    EXPECT_FALSE(IsWindowEnabled(occurrences));
    clickButton(b.form, kSearch);
    ASSERT_TRUE(waitFor([&] { return b.idle(); }, 15000)) << b.status();
    const int listed = b.rows();
    EXPECT_LT(listed, 300);
    EXPECT_EQ("Search stopped: " + std::to_string(listed) + " of 300 documents listed in manuals", b.status());

    library.pageDelayMs = 0;
    b.search("oil");
    EXPECT_TRUE(b.waitStatus("All 300 documents listed in manuals")) << b.status();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// A sort by a column chosen while rows arrive holds for the rows that arrive after it: the whole
// list ends in that order, the chosen row on its document. (Before, the rows that came after the
// click stood behind the sorted ones in the server's order.)
TEST_F(ListInputProgramTest, ASortChosenWhileRowsArriveHoldsForTheRowsThatComeAfterIt) {
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();

    ASSERT_TRUE(startSlowSearch(b, 350, 1000)) << b.status();
    ASSERT_TRUE(clickRow(list, 3));
    ASSERT_TRUE(waitFor([&] { return focusedRow(list) == 3; }, 5000)) << currentRows(list);
    const std::string chosen = b.cell(3, 3);
    clickColumnHeader(list, 1);
    // By number, as text: N-1, N-10, N-100...
    EXPECT_TRUE(waitFor([&] { return b.cell(1, 1) == "N-10"; }, 5000)) << b.cell(1, 1);
    EXPECT_FALSE(b.idle()) << "the search ended before the sort was chosen";
    ASSERT_TRUE(b.waitStatus("All 350 documents listed in manuals")) << b.status();

    std::string before = b.cell(0, 1), unsorted;
    for (int row = 1; row < b.rows() && unsorted.empty(); ++row) {
        std::string number = b.cell(row, 1);
        if (lstrcmpiA(before.c_str(), number.c_str()) > 0) unsorted = "row " + std::to_string(row) + ": " + number;
        before = number;
    }
    EXPECT_EQ("", unsorted);
    const int row = b.rowTitled(chosen);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(settlesOn(list, row)) << currentRows(list) << " (" << chosen << " is row " << row << ")";

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// After a sort, Shift+click extends the selection from the chosen row's new place, whether the
// sort came at rest or while rows arrived (the rows merged in after it move the row further).
// (Before, the list extended it from the row's place before the sort.)
TEST_F(ListInputProgramTest, AfterASortShiftClickExtendsTheSelectionFromTheChosenRowsNewPlace) {
    library.revisions = 5;
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    for (bool arriving : {false, true}) {
        SCOPED_TRACE(arriving ? "sorted while rows arrive" : "sorted at rest");
        if (arriving) {
            ASSERT_TRUE(startSlowSearch(b, 400, 1000)) << b.status();
        } else {
            library.documents["manuals"] = 400;
            library.pageDelayMs = 0;
            b.search("oil");
            ASSERT_TRUE(b.waitStatus("All 400 documents listed in manuals")) << b.status();
        }
        ASSERT_TRUE(clickRow(list, 5));
        ASSERT_TRUE(waitFor([&] { return selectedRows(list) == std::vector<int>{5} && focusedRow(list) == 5; }, 5000))
            << currentRows(list);
        const std::string chosen = b.cell(5, 3);
        clickColumnHeader(list, 2);   // Revision: the first row of the server's order has C
        ASSERT_TRUE(waitFor([&] { return b.cell(0, 2) == "A"; }, 5000)) << b.cell(0, 2);
        if (arriving) {
            EXPECT_LT(b.rows(), 400) << "the search ended before the sort was chosen";
        }
        ASSERT_TRUE(b.waitStatus("All 400 documents listed in manuals")) << b.status();
        const int place = b.rowTitled(chosen);
        ASSERT_GT(place, 5);
        ASSERT_TRUE(settlesOn(list, place)) << currentRows(list);

        // A row in view other than the chosen one (the list shows the chosen row).
        const int top = (int)SendMessageA(list, LVM_GETTOPINDEX, 0, 0);
        const int clicked = top + 1 != place ? top + 1 : top + 2;
        ASSERT_TRUE(clickRow(list, clicked, MK_SHIFT));
        std::vector<int> range;
        for (int row = std::min(clicked, place); row <= std::max(clicked, place); ++row) range.push_back(row);
        EXPECT_TRUE(waitFor([&] { return selectedRows(list) == range && focusedRow(list) == clicked; }, 5000))
            << currentRows(list) << " (" << chosen << " is row " << place << ")";
    }

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// Rows that arrive after two sorts, by title and then by revision, take the places that the same
// two sorts of every row give: by revision, and by title within a revision. (Before, they were
// placed by revision alone, behind the rows of their revision in the order they came.)
TEST_F(ListInputProgramTest, ASortChosenAfterAnotherWhileRowsArriveHoldsBothForTheRowsThatComeAfter) {
    library.revisions = 5;
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    const int documents = 500;

    ASSERT_TRUE(startSlowSearch(b, documents, 1000)) << b.status();
    clickColumnHeader(list, 3);   // Title, as text: Document 1, Document 10, Document 100...
    ASSERT_TRUE(waitFor([&] { return b.cell(1, 3) == "Document 10"; }, 5000)) << b.cell(1, 3);
    clickColumnHeader(list, 2);   // Revision
    ASSERT_TRUE(waitFor([&] { return b.cell(0, 2) == "A"; }, 5000)) << b.cell(0, 2);
    EXPECT_LT(b.rows(), documents) << "the search ended before the second sort was chosen";
    ASSERT_TRUE(b.waitStatus("All 500 documents listed in manuals")) << b.status();

    // The same two sorts of every row, in the order the server sent them.
    std::vector<std::pair<std::string, std::string>> expected;   // revision, title
    for (int i = 1; i <= documents; ++i)
        expected.push_back({std::string(1, char('A' + i * 7 % 5)), "Document " + std::to_string(i)});
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return lstrcmpiA(x.second.c_str(), y.second.c_str()) < 0; });
    std::stable_sort(expected.begin(), expected.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    ASSERT_EQ(documents, b.rows());
    std::string first;
    for (int row = 0; row < documents && first.empty(); ++row) {
        std::string revision = b.cell(row, 2), title = b.cell(row, 3);
        if (revision != expected[row].first || title != expected[row].second)
            first = "row " + std::to_string(row) + ": " + revision + " " + title + ", not " + expected[row].first + " " +
                    expected[row].second;
    }
    EXPECT_EQ("", first);

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// A search whose hits fill their last page exactly asks for no page behind it, and a Stop that
// lands while the last page is awaited leaves a complete list that says so; a Stop that leaves a
// collection unsearched still says the list was stopped. (Before, 200 hits were asked for a
// third page, and the Stop made the complete list read "Search stopped: All 200 documents...".)
TEST_F(ListInputProgramTest, NoPagePastTheTotalIsAskedForAndAStopDuringTheLastPageLeavesAListThatSaysItIsComplete) {
    library.collectionList = "[127.0.0.1];10243;manuals;manuals;Product manuals;[127.0.0.1];10243;notes;notes;Notes;";
    library.documents = {{"manuals", 30}, {"notes", 0}};
    std::atomic<HWND> form{nullptr};
    std::atomic<int> stopAt{0};   // the first row of the manuals' page during which Stop is pressed
    server.SetHandler([&](const RecordedRequest& r) {
        std::vector<std::string> f = FakeSearchLibrary::Fields(r.text);
        ScriptedReply reply = library.Answer(r);
        if (f[0] == "5301" && f.size() > 8 && f[2] == "manuals" && stopAt != 0 && atoi(f[6].c_str()) == stopAt) {
            stopAt = 0;
            clickButton(form.load(), kSearch);
            reply.steps[0].delayMs = 1500;   // the Stop is handled while this page is awaited
        }
        return reply;
    });
    Process app(tessarin(), m_errors);
    Browser b = logInAndChooseAll(app);
    ASSERT_TRUE(b.form) << app.errors();
    ASSERT_TRUE(b.waitStatus("All 30 documents listed in 2 collections")) << b.status() << app.errors();
    form = b.form;

    // The pages asked for since the given number of requests, as "collection:first row".
    auto pagesSince = [&](size_t from) {
        std::vector<std::string> pages;
        std::vector<RecordedRequest> requests = server.Requests();
        for (size_t i = from; i < requests.size(); ++i) {
            std::vector<std::string> f = FakeSearchLibrary::Fields(requests[i].text);
            if (f[0] == "5301" && f.size() > 8 && f[8] == "12") pages.push_back(f[2] + ":" + f[6]);
        }
        return pages;
    };
    const struct {
        int manuals, notes;
        int stopAt;   // 0: no Stop
        std::vector<std::string> pages;
        std::string status;
    } cases[] = {
        {200, 0, 0, {"manuals:1", "manuals:101", "notes:1"}, "All 200 documents listed in 2 collections"},
        {200, 0, 101, {"manuals:1", "manuals:101"}, "All 200 documents listed in 2 collections"},
        {250, 0, 201, {"manuals:1", "manuals:101", "manuals:201"}, "All 250 documents listed in 2 collections"},
        {200, 50, 101, {"manuals:1", "manuals:101"}, "Search stopped: 200 of 250 documents listed in 2 collections"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.manuals) + " and " + std::to_string(c.notes) + " hits, Stop at " +
                     std::to_string(c.stopAt));
        library.documents = {{"manuals", c.manuals}, {"notes", c.notes}};
        stopAt = c.stopAt;
        const size_t before = server.Requests().size();
        b.search("oil");
        ASSERT_TRUE(waitFor([&] { return b.idle() && !b.status().empty(); }, 30000)) << b.status();
        EXPECT_EQ(c.pages, pagesSince(before));
        EXPECT_EQ(c.status, b.status());
        EXPECT_EQ(0, stopAt.load()) << "the page to stop at was not asked for";
    }

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// The form's buttons have a mnemonic each: Alt+O opens the chosen row's document, not the search
// occurrences. (Before, Occurrences and Open shared Alt+O, and Occurrences took it.)
TEST_F(ListInputProgramTest, AltOOpensTheChosenRowsDocument) {
    Process app(tessarin(), m_errors);
    Browser b = logInAndListManuals(app, 30);
    ASSERT_TRUE(b.form);
    HWND list = b.list();
    b.search("oil");
    ASSERT_TRUE(b.waitStatus("All 30 documents listed in manuals")) << b.status();

    std::string letters;
    for (int id : {kOccurrences, kOpen, kSearch, 1050, 1051}) {
        std::string text = textOf(GetDlgItem(b.form, id));
        size_t at = text.find('&');
        ASSERT_NE(std::string::npos, at) << text;
        char letter = (char)tolower((unsigned char)text[at + 1]);
        EXPECT_EQ(std::string::npos, letters.find(letter)) << text;
        letters += letter;
    }

    ASSERT_TRUE(clickRow(list, 3));
    ASSERT_TRUE(settlesOn(list, 3)) << currentRows(list);
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(GetDlgItem(b.form, kOccurrences)) != 0; }, 5000));
    EXPECT_EQ(fileOf(b.cell(3, 3)), openedBy([&] { PostMessageA(list, WM_SYSCHAR, 'o', 0x20180001); })) << app.errors();
    EXPECT_FALSE(waitDialogTitled(app, "Search Occurrences", 1000));

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

// The collection dialog's list has the focus on its first row: Space chooses that collection and
// Enter lists it. (Before, no row had the focus: Space chose nothing.)
TEST_F(ListInputProgramTest, SpaceAndEnterInTheCollectionDialogListTheFirstCollection) {
    Process app(tessarin(), m_errors);
    ASSERT_TRUE(logIn(app));
    HWND dlg = waitDialogTitled(app, "Open Collections", 20000);
    ASSERT_TRUE(dlg) << app.errors();
    HWND list = GetDlgItem(dlg, 1021);
    ASSERT_TRUE(waitFor([&] { return rowsOf(list) == 1; }, 10000));
    EXPECT_EQ(0, focusedRow(list));
    EXPECT_EQ("manuals", cellOf(list, 0, 0));
    pressKey(list, VK_SPACE);
    EXPECT_TRUE(waitFor([&] { return selectedRows(list) == std::vector<int>{0}; }, 5000)) << selectedRows(list).size();
    pressKey(list, VK_RETURN);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dlg); }, 10000));
    Browser b;
    b.form = formOf(windowOf(app, false));
    ASSERT_TRUE(b.form);
    EXPECT_TRUE(b.waitStatus("All 30 documents listed in manuals")) << b.status() << app.errors();

    closeProgram(app);
    ASSERT_TRUE(app.waitExit(15000)) << app.errors();
}

} // namespace
