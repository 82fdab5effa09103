// The browser view in this process over the English library, searching a fake document server:
// collections chosen in the dialog, pages of results, Stop, failures, sorting, the form's rules.
#include <gtest/gtest.h>
#include "CommandState.h"
#include "FakeSearchLibrary.h"
#include "../support/AllocationFault.h"
#include "RequestTestSupport.h"
#include "CollectionBrowserDlg.h"
#include "DialogDriver.h"
#include "FormViewChildFrame.h"
#include "MainFrm.h"
#include "PreferencesDlg.h"
#include "SearchOptionsPage.h"
#include <prsht.h>
#include "TessBrowserDoc.h"
#include "TessBrowserView.h"
#include "TessarinDoc.h"
#include "TessarinView.h"
#include "SearchOccurrencesDlg.h"
#include "WordListDlg.h"
#include "fwsocket.h"
#include "resource.h"
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Finds the bin folder that sits beside the test executable's folder. For C:\x\tests\run.exe, the
// first cut gives C:\x\tests, the second gives C:\x, and the result is C:\x\bin\.
std::string binFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path);
    p = p.substr(0, p.rfind('\\'));
    return p.substr(0, p.rfind('\\')) + "\\bin\\";
}

// Splits a request text into its fields. For a page request, field 2 is the collection and field 6
// is the first row asked for.
std::vector<std::string> fields(const std::string& text) { return FakeSearchLibrary::Fields(text); }

// Each test gets a fresh application with a shown main frame and one browser document and view.
// Resources come from the English resource DLL, and every request goes to a fake server that
// answers from the fake library.
class BrowserViewTest : public ::testing::Test {
protected:
    // The resource DLL must be the resource handle before anything loads a string, menu or dialog,
    // and sockets must be set up before the application makes requests. So the DLL comes first,
    // then sockets, then the application.
    void SetUp() override {
        m_hLib = LoadLibraryA((binFolder() + "TessEnu.dll").c_str());
        ASSERT_TRUE(m_hLib);
        m_hOld = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hLib);
        ASSERT_TRUE(AfxSocketInit());
        app.reset(new TestApp);
        // Settings are kept under a test-only registry key, which TearDown deletes again.
        app->SetRegistryKey("Tessarin Search Tests");
        // Points every request of the program at the fake server's port.
        app->m_prefs.m_strServerPort = server.PortText().c_str();
        // Two words per multi-word search, a NEAR distance of 8 (the <NEAR/8> of the query built
        // below) and a limit of 15 collections in the dialog.
        app->m_prefs.m_nMultiSearchWords = 2;
        app->m_prefs.m_strIsNear = "8";
        app->m_prefs.m_nMaxServerCollections = 15;
        // Every request is answered by the fake library until a test installs its own handler.
        server.SetHandler([this](const RecordedRequest& r) { return library.Answer(r); });
        app->m_pBrowserTemplate = new CMultiDocTemplate(IDR_BROWSERTYPE, RUNTIME_CLASS(CTessBrowserDoc),
                                                        RUNTIME_CLASS(CFormViewChildFrame), RUNTIME_CLASS(CTessBrowserView));
        app->AddDocTemplate(app->m_pBrowserTemplate);
        auto* pFrame = new CMainFrame;
        ASSERT_TRUE(pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        app->m_pMainWnd = pFrame;
        pFrame->ShowWindow(SW_SHOWNORMAL);
        // Opening the browser document makes the view that GetBrowserView returns on the next
        // line.
        ASSERT_TRUE(app->m_pBrowserTemplate->OpenDocumentFile("Browser", TRUE));
        view = DYNAMIC_DOWNCAST(CTessBrowserView, app->GetBrowserView());
        ASSERT_TRUE(view);
    }
    // The main window can already be gone: the last test closes the whole program and leaves
    // m_pMainWnd null.
    void TearDown() override {
        if (app->m_pMainWnd) app->m_pMainWnd->SendMessage(WM_CLOSE);
        MSG msg;
        // Removes a WM_QUIT that closing the main window may have left in this thread's queue, so
        // that message loops of later tests do not stop on it.
        PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        app.reset();
        // The old resource handle is put back before the DLL is freed, so no later lookup goes to
        // a freed module.
        AfxSetResourceHandle(m_hOld);
        FreeLibrary(m_hLib);
        // Deletes the settings the run wrote under the key given to SetRegistryKey.
        RegDeleteTreeA(HKEY_CURRENT_USER, "software\\Tessarin Search Tests");
    }

    // Handles what the thread's windows have been posted: the list's settling of its current
    // row, which comes once the list's own change is complete.
    static void handlePosted() {
        MSG msg;
        // Stops when the queue is empty, or at a WM_QUIT, which is taken out of the queue without
        // being dispatched.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // Sets the chosen collections directly, as the collection dialog would leave them, without a
    // dialog or a request. The pair holds the name and the selected flag. Names are copied with
    // strcpy, so they must fit the record's name field.
    void choose(std::initializer_list<std::pair<const char*, int>> collections) {
        view->m_chosenCollections.clear();
        for (auto& c : collections) {
            CollectionRecord r;
            strcpy(r.name, c.first);
            r.selected = c.second;
            view->m_chosenCollections.push_back(r);
        }
    }
    // Sets a control's text through the window, as typed text would end up, without keystrokes.
    void type(int id, const char* text) { SetDlgItemTextA(view->m_hWnd, id, text); }
    // Reads at most 511 characters of a form control's text.
    CString controlText(int id) {
        char buf[512];
        GetDlgItemTextA(view->m_hWnd, id, buf, sizeof buf);
        return CString(buf);
    }
    // Returns the recorded request texts of one request code, in the order the server received
    // them. The code is matched together with its ';', so "5301" does not also match a longer code
    // that starts with it.
    std::vector<std::string> requestsOf(const char* code) {
        std::vector<std::string> texts;
        for (const RecordedRequest& r : server.Requests())
            if (r.text.compare(0, strlen(code) + 1, std::string(code) + ";") == 0) texts.push_back(r.text);
        return texts;
    }
    // Gives one "collection@first row" per page request in sending order. For example
    // "5301;1;manuals;;MISC;HTML;101;100;..." gives "manuals@101".
    std::vector<std::string> pageStarts() {
        std::vector<std::string> starts;
        for (const std::string& t : requestsOf("5301")) starts.push_back(fields(t)[2] + "@" + fields(t)[6]);
        return starts;
    }
    // Reads the text of a cell in the result list by row and column.
    std::string rowText(int row, int column) { return std::string(view->m_listResults.GetItemText(row, column)); }

    FakeDocServer server;
    FakeSearchLibrary library;
    // Collects the message boxes the program would show, each as its string id and text. The tests
    // check these instead of a shown box.
    MessageRecorder messages;
    std::unique_ptr<TestApp> app;
    CTessBrowserView* view = nullptr;
    HMODULE m_hLib = nullptr;
    HINSTANCE m_hOld = nullptr;
};

// The collection dialog lists the server's collections and shows its welcome text, and OK stays
// disabled until a collection is selected. OK then lists the chosen collection in full.
TEST_F(BrowserViewTest, TheCollectionDialogShowsTheServerAndListsTheChosenCollections) {
    library.documents = {{"manuals", 3}, {"notes", 2}};
    std::vector<std::string> rows;
    CString message;
    BOOL okBefore = TRUE;
    // The action runs from a timer inside the dialog's own modal loop. So OnOpenCollections below
    // returns only after the posted OK has been handled.
    whenDialogShows([&](HWND dlg) {
        HWND list = GetDlgItem(dlg, IDC_COLLECTION_LIST);
        char text[100];
        for (int i = 0; i < (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); ++i) {
            LVITEMA it{};
            it.pszText = text;
            it.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, i, (LPARAM)&it);
            rows.push_back(text);
        }
        char buf[200];
        GetDlgItemTextA(dlg, IDC_SERVER_MESSAGE, buf, sizeof buf);
        message = buf;
        // Read before the first row is selected: with nothing selected, OK must be disabled.
        okBefore = IsWindowEnabled(GetDlgItem(dlg, IDOK));
        LVITEMA state{};
        state.stateMask = state.state = LVIS_SELECTED;
        SendMessageA(list, LVM_SETITEMSTATE, 0, (LPARAM)&state);   // manuals
        // Posted rather than sent, so the dialog handles OK in its own loop after this action has
        // returned.
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    view->OnOpenCollections();

    EXPECT_EQ((std::vector<std::string>{"manuals", "notes"}), rows);
    EXPECT_EQ(CString("Welcome\r\nto the server\r\n"), message);
    EXPECT_FALSE(okBefore);
    // Both listed collections are kept as chosen, and only the selected one carries selected=1.
    // Its path is the library's title for it.
    ASSERT_EQ(2u, view->m_chosenCollections.size());
    EXPECT_EQ(1, view->m_chosenCollections[0].selected);
    EXPECT_EQ(0, view->m_chosenCollections[1].selected);
    EXPECT_STREQ("Product manuals", view->m_chosenCollections[0].path);
    // The chosen collection is listed in full: an empty query.
    std::vector<std::string> pages = requestsOf("5301");
    ASSERT_EQ(1u, pages.size());
    // The page request is laid out as collection, MISC, HTML, first row 1, 100 rows per page and
    // 12 column names (the twelve names that follow), then the "Score desc" order. An empty query
    // comes last, because the full listing has no search terms.
    EXPECT_EQ("5301;1;manuals;;MISC;HTML;1;100;12;VdkVgwKey;DocumentNumber;DocumentRevision;DocumentTitle;Score;"
              "DocumentType;DocumentFunction;ProductName;NumPages;EncryptOnCD;SubmitterEMail;LanguageCode;Score desc;",
              pages[0]);
    // One count request goes out for the chosen collection, and its answer gives the "All 3" of
    // the status line.
    EXPECT_EQ((std::vector<std::string>{"5307;1;manuals;;MISC;HTML;0;1000;0;"}), requestsOf("5307"));
    EXPECT_EQ(3, view->m_listResults.GetItemCount());
    EXPECT_EQ(3, view->m_status.m_nListed);
    EXPECT_EQ(1, view->m_status.m_bCollectionsOpened);
    EXPECT_EQ(CString("All 3 documents listed in manuals"), controlText(IDC_STATUS));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view->m_hWnd, IDC_TERM1)));
    EXPECT_TRUE(messages.calls.empty());

    // The next dialog starts with the chosen collection selected; too many collections are
    // refused once with a message.
    app->m_prefs.m_nMaxServerCollections = 1;
    int selected = -1;
    BOOL okAfterLimit = TRUE;
    whenDialogShows([&](HWND dlg) {
        HWND list = GetDlgItem(dlg, IDC_COLLECTION_LIST);
        selected = (int)SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0);
        LVITEMA state{};
        state.stateMask = state.state = LVIS_SELECTED;
        // Selecting the second row twice puts two rows over the limit of one. The message must
        // come once, not once per attempt.
        SendMessageA(list, LVM_SETITEMSTATE, 1, (LPARAM)&state);
        SendMessageA(list, LVM_SETITEMSTATE, 1, (LPARAM)&state);
        okAfterLimit = IsWindowEnabled(GetDlgItem(dlg, IDOK));
        // Cancel keeps the earlier choice and the 3 listed rows, as checked below.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    view->OnOpenCollections();
    EXPECT_EQ(1, selected);
    EXPECT_FALSE(okAfterLimit);
    ASSERT_EQ(1u, messages.calls.size());
    EXPECT_EQ((UINT)IDS_TOO_MANY_COLLECTIONS, messages.calls[0].id);
    EXPECT_EQ(CString("Please choose no more than 1 collections."), messages.calls[0].text);
    // Cancel changes nothing.
    EXPECT_EQ(3, view->m_listResults.GetItemCount());
}

// A search asks each selected collection for pages of 100 rows until it has that collection's
// count, and it asks the unselected drafts for nothing.
TEST_F(BrowserViewTest, ASearchPagesThroughEveryCollectionInScoreOrderRequests) {
    library.documents = {{"manuals", 250}, {"notes", 100}, {"drafts", 5}};
    choose({{"manuals", 1}, {"notes", 1}, {"drafts", 0}});
    type(IDC_TERM1, "oil");
    view->OnSearch();

    // 250 manuals rows take pages at 1, 101 and 201, and 100 notes rows take one page.
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "manuals@101", "manuals@201", "notes@1"}), pageStarts());
    std::vector<std::string> pages = requestsOf("5301");
    // The query follows the sort order; one term in the first row gives (<MANY>oil).
    EXPECT_NE(std::string::npos, pages[0].find(";Score desc;(<MANY>oil)")) << pages[0];
    // The total is 250 + 100: drafts is not selected, so it does not count.
    EXPECT_EQ(350, view->m_nTotalDocuments);
    ASSERT_EQ(350, view->m_listResults.GetItemCount());
    // Rows in reply order, the first collection's before the second's, with their columns.
    EXPECT_EQ("N-1", rowText(0, 1));
    EXPECT_EQ("A", rowText(0, 2));
    EXPECT_EQ("Document 1", rowText(0, 3));
    EXPECT_EQ("manuals", rowText(0, 4));
    EXPECT_EQ("1.53", rowText(0, 0));
    // Row 250 is the first notes row, because manuals fills rows 0 to 249.
    EXPECT_EQ("notes", rowText(250, 4));
    EXPECT_EQ(0, view->GetCurrentRow());
    EXPECT_EQ(CString("All 350 documents listed in 2 collections"), controlText(IDC_STATUS));
    // The button reads Search again, and the view is no longer busy, once the last page is in.
    EXPECT_EQ(CString("&Search"), controlText(IDC_SEARCH));
    EXPECT_EQ(0, view->m_bBusy);
    EXPECT_EQ(CString("(<MANY>oil)"), view->m_strLastQuery);
    EXPECT_TRUE(messages.calls.empty());

    // Sorting by score: ascending, and again ascending on a second click.
    for (int click = 0; click < 2; ++click) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = view->m_listResults.m_hWnd;
        nm.hdr.idFrom = IDC_RESULTS;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iSubItem = 0;
        view->SendMessage(WM_NOTIFY, IDC_RESULTS, (LPARAM)&nm);
        // Checks every neighbouring pair of the 350 rows by the numeric score in column 0.
        for (int i = 1; i < 350; ++i) ASSERT_LE(atof(rowText(i - 1, 0).c_str()), atof(rowText(i, 0).c_str())) << i;
    }
}

// Stop ends a search after the page in flight: that page is listed, no further page is asked for,
// and the status says the list is cut.
TEST_F(BrowserViewTest, StopListsThePageInFlightAndAsksForNoMore) {
    library.documents = {{"manuals", 450}, {"notes", 10}};
    // The 200 ms delay on each page leaves time for the messages posted below to be handled during
    // the wait for the first page.
    library.pageDelayMs = 200;
    choose({{"manuals", 1}, {"notes", 1}});
    type(IDC_TERM1, "oil");
    // While the first page is awaited, Clear and the collection command are refused, and Search
    // pressed again stops the search.
    HWND hView = view->m_hWnd, hButton = GetDlgItem(hView, IDC_SEARCH), hClear = GetDlgItem(hView, IDC_CLEAR);
    // Runs when the first page is asked for. The three posted commands are handled by the wait's
    // message loop while the search is still busy.
    library.onFirstPage = [=] {
        PostMessageA(hView, WM_COMMAND, MAKEWPARAM(IDC_CLEAR, BN_CLICKED), (LPARAM)hClear);
        PostMessageA(hView, WM_COMMAND, MAKEWPARAM(ID_OPEN_COLLECTIONS, 0), 0);
        PostMessageA(hView, WM_COMMAND, MAKEWPARAM(IDC_SEARCH, BN_CLICKED), (LPARAM)hButton);
    };
    view->OnSearch();
    // Only the first page went out: the second press of Search stopped the search before
    // manuals@101.
    EXPECT_EQ((std::vector<std::string>{"manuals@1"}), pageStarts());
    // The collection command was refused while busy, so no collection list was asked for.
    EXPECT_TRUE(requestsOf("5270").empty());
    // Clear was refused while busy, so the term is still in its row.
    EXPECT_EQ(CString("oil"), controlText(IDC_TERM1));
    EXPECT_EQ(100, view->m_listResults.GetItemCount());
    // The cut list never reads as a complete result.
    EXPECT_EQ(CString("Search stopped: 100 of 460 documents listed in 2 collections"), controlText(IDC_STATUS));
    EXPECT_EQ(CString("&Search"), controlText(IDC_SEARCH));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view->m_hWnd, IDC_SEARCH)));
    EXPECT_TRUE(messages.calls.empty());
}

// A search that finds nothing shows a "nothing found" box. A search whose pages fail shows "search
// failed" instead and empties the list.
TEST_F(BrowserViewTest, NothingFoundIsToldApartFromAFailedRequest) {
    library.documents = {{"manuals", 3}};
    choose({{"manuals", 1}});
    view->BeginBusy();
    // The listing that follows the choice of collections comes first, so the view holds the 3
    // documents before the search.
    view->RunSearch(0, 0);   // the listing after the collections were chosen
    view->EndBusy();
    type(IDC_TERM1, "nothing");
    view->OnSearch();
    // Once for the listing and once for the search that finds nothing.
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "manuals@1"}), pageStarts());
    ASSERT_EQ(1u, messages.calls.size());
    EXPECT_EQ((UINT)IDS_NOTHING_FOUND, messages.calls[0].id);
    // The status line keeps the collection's count: 0 of 3.
    EXPECT_EQ(CString("0 of 3 documents listed in manuals"), controlText(IDC_STATUS));
    // A query that finds nothing leaves the form usable.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view->m_hWnd, IDC_TERM1)));

    messages.calls.clear();
    library.documents = {{"manuals", 120}};
    // From now on, every page request of the fake library fails.
    library.failPages = true;
    view->OnSearch();
    std::vector<UINT> ids = messages.ids();
    // The failure's box is the last one shown. No "nothing found" box is shown for the same
    // search.
    EXPECT_EQ(std::vector<UINT>(1, IDS_SEARCH_FAILED), std::vector<UINT>(ids.end() - 1, ids.end()));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), (UINT)IDS_NOTHING_FOUND), 0);
    EXPECT_EQ(CString("The search failed: a request to the search service was not answered. Documents listed so far may be incomplete."),
              controlText(IDC_STATUS));
    // The rows of the listing before it are gone; nothing of the failed search is listed.
    EXPECT_EQ(0, view->m_listResults.GetItemCount());
}

// Cancel at a request's question (the server cannot be reached, or does not answer) ends the
// search or the listing it belongs to: no further request asks again, and no "search failed" or
// "nothing found" box follows; the status line says that the search failed.
TEST_F(BrowserViewTest, CancelAtARequestsQuestionEndsTheSearchOrListingItBelongsTo) {
    // Each case is combined with each run: a search, a listing and a Clear. Each combination must
    // show its messages once, ask no more than one page, leave the list empty and end the busy
    // state.
    library.documents = {{"manuals", 250}, {"notes", 100}};
    const std::string unreachable = std::to_string(UnusedLoopbackPort());
    const struct {
        const char* what;
        bool reachable;   // else nothing listens at the port
        std::vector<UINT> messages;
    } cases[] = {
        {"cannot be reached", false, {IDS_ERR_NO_CONNECTION, 10061}},
        {"no reply", true, {IDS_ERR_NO_REPLY}},
    };
    const struct {
        const char* what;
        std::function<void()> run;
    } runs[] = {
        {"search", [&] { type(IDC_TERM1, "oil"); view->OnSearch(); }},
        {"listing", [&] { view->BeginBusy(); view->RunSearch(0, 0); view->EndBusy(); }},
        {"clear", [&] { view->OnClear(); }},
    };
    // A 300 ms time-out keeps each unanswered page short.
    app->m_prefs.m_nTimeout = 300;
    // The server counts the documents and never answers a page (the worker's request).
    std::atomic<int> pagesAsked{0};
    // Counts and collection lists are still answered. Only page requests are counted and left
    // unanswered.
    server.SetHandler([&](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5301;") != 0) return library.Answer(r);
        ++pagesAsked;
        return ScriptedReply::Never();
    });
    for (const auto& c : cases) {
        app->m_prefs.m_strServerPort = c.reachable ? server.PortText().c_str() : unreachable.c_str();
        for (const auto& r : runs) {
            SCOPED_TRACE(std::string(c.what) + ", " + r.what);
            choose({{"manuals", 1}, {"notes", 1}});
            messages.calls.clear();
            int before = pagesAsked;
            r.run();
            EXPECT_EQ(c.messages, messages.ids());
            // A reachable server receives exactly the one page whose answer never came. An
            // unreachable one receives none.
            EXPECT_EQ(before + (c.reachable ? 1 : 0), pagesAsked.load());
            EXPECT_EQ(0, view->m_listResults.GetItemCount());
            EXPECT_EQ(CString("The search failed: a request to the search service was not answered. Documents listed so far may be incomplete."),
                      controlText(IDC_STATUS));
            EXPECT_EQ(0, view->m_bBusy);
        }
    }
}

// A page that reaches the total is the last: no empty page is asked for behind it.
TEST_F(BrowserViewTest, ExactlyOnePageOfMatchesAsksForNoSecondPage) {
    // 100 matches fill exactly one page of 100 rows, and no page at 101 follows.
    library.documents = {{"manuals", 100}};
    choose({{"manuals", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    EXPECT_EQ((std::vector<std::string>{"manuals@1"}), pageStarts());
    EXPECT_EQ(100, view->m_listResults.GetItemCount());
}

// ------------------------------------------------------------------ damaged and misleading replies

TEST_F(BrowserViewTest, AServerThatPromisesMoreRowsThanItSendsIsAskedOncePerCollection) {
    // Each collection claims a billion documents, so only a page's own row count can end that
    // collection.
    library.documents = {{"manuals", 1000000000}, {"notes", 1000000000}};
    choose({{"manuals", 1}, {"notes", 1}});
    std::atomic<int> rowsSent{0}, pagesAsked{0};
    server.SetHandler([&](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5301;") != 0) return library.Answer(r);
        // Past this the search would never end by itself: the request fails instead.
        if (++pagesAsked > 20) return ScriptedReply::Raw("");
        // Each page says the total is a billion but carries only rowsSent rows.
        return ScriptedReply::Whole(WithTotalAndRows(ReplyBody(library.Answer(r)), "1000000000", rowsSent));
    });
    struct Case {
        int rows;
        const char* status;
        std::vector<UINT> messages;
    } cases[] = {
        {3, "6 of 2000000000 documents listed in 2 collections", {}},
        {0, "0 of 2000000000 documents listed in 2 collections", {IDS_NOTHING_FOUND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows a page");
        rowsSent = c.rows;
        pagesAsked = 0;
        messages.calls.clear();
        // Page requests of earlier cases are skipped, so only this search's pages are compared.
        size_t before = pageStarts().size();
        type(IDC_TERM1, "oil");
        view->OnSearch();
        std::vector<std::string> pages = pageStarts();
        EXPECT_EQ((std::vector<std::string>{"manuals@1", "notes@1"}), std::vector<std::string>(pages.begin() + before, pages.end()));
        EXPECT_EQ(2 * c.rows, view->m_listResults.GetItemCount());
        EXPECT_EQ(CString(c.status), controlText(IDC_STATUS));
        EXPECT_EQ(c.messages, messages.ids());
        EXPECT_EQ(0, view->m_bBusy);
    }
}

// A NUL inside one row's text drops that row only: the rows before and after it, and the other
// collection's rows, are still listed.
TEST_F(BrowserViewTest, ANulInAResultRowLeavesOutThatRowAlone) {
    library.documents = {{"manuals", 3}, {"notes", 3}};
    choose({{"manuals", 1}, {"notes", 1}});
    server.SetHandler([&](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5301;") != 0) return library.Answer(r);
        std::string page = ReplyBody(library.Answer(r));
        size_t title = page.find("Document 2");
        // "Document 2" becomes "Docu", a NUL, then "ent 2", so the NUL lands inside the row of the
        // second document of each collection.
        if (title != std::string::npos) page[title + 4] = '\0';
        return ScriptedReply::Whole(page);
    });
    type(IDC_TERM1, "oil");
    view->OnSearch();
    // Three rows in each of two collections, less the damaged row of each, leaves 4 rows.
    ASSERT_EQ(4, view->m_listResults.GetItemCount());
    EXPECT_EQ("Document 1", rowText(0, 3));
    EXPECT_EQ("Document 3", rowText(1, 3));
    EXPECT_EQ("notes", rowText(2, 4));
    EXPECT_EQ("Document 3", rowText(3, 3));
    // The collections' counts still say 6, so the status reads 4 of 6.
    EXPECT_EQ(CString("4 of 6 documents listed in 2 collections"), controlText(IDC_STATUS));
    EXPECT_TRUE(messages.calls.empty());
}

// Count replies that are not a usable int leave the total unknown, and the status then says the
// count cannot be read instead of showing a wrong or negative number.
TEST_F(BrowserViewTest, ADocumentCountThatDoesNotFitLeavesTheTotalUnknownNeverNegative) {
    library.documents = {{"manuals", 3}, {"notes", 3}};
    choose({{"manuals", 1}, {"notes", 1}});
    std::string manualsCount, notesCount;
    // Only count requests are replaced; each collection's count reply is picked by the collection
    // field of the request.
    server.SetHandler([&](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5307;") != 0) return library.Answer(r);
        return ScriptedReply::Whole(FakeSearchLibrary::Fields(r.text)[2] == "manuals" ? manualsCount : notesCount);
    });
    const std::string unknown = "6 documents listed in 2 collections; the document server's count of them cannot be read";
    struct Case {
        const char* manuals;
        const char* notes;
        std::string status;
    } cases[] = {
        {"99999999999;", "3;", unknown},
        {"3;", "-3;", unknown},
        {"2147483647;", "1;", unknown},   // the sum does not fit
        {"3;", "3;", "All 6 documents listed in 2 collections"},
        {"2147483640;", "3;", "6 of 2147483643 documents listed in 2 collections"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manuals) + " " + c.notes);
        manualsCount = c.manuals;
        notesCount = c.notes;
        type(IDC_TERM1, "oil");
        view->OnSearch();
        // The rows come from the pages, so all 6 are listed whatever the counts say.
        EXPECT_EQ(6, view->m_listResults.GetItemCount());
        EXPECT_EQ(CString(c.status.c_str()), controlText(IDC_STATUS));
    }
    EXPECT_TRUE(messages.calls.empty());
}

// A damaged collection list offers the collections whose records can be read. When none can be
// read, the dialog does not show and a "damaged" box is shown instead.
TEST_F(BrowserViewTest, AnUnreadableCollectionListOffersWhatCanBeReadAndSaysWhenNothingCan) {
    const std::string notes = "[127.0.0.1];10243;notes;notes;Notes;";
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> rows;   // none: the dialog does not show
    } cases[] = {
        {"a NUL in the first name", std::string("[127.0.0.1];10243;man\0uals;manuals;Manuals;", 43) + notes, {"notes"}},
        {"a cut record before a whole one", "[127.0.0.1];10243;manu" + notes, {"notes"}},
        {"text without \"[\"", "<ERROR>", {}},
        {"a cut record alone", "[127.0.0.1];10243;manuals", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library.collectionList = c.list;
        messages.calls.clear();
        std::vector<std::string> rows;
        bool shown = false;
        whenDialogShows([&](HWND dlg) {
            shown = true;
            HWND list = GetDlgItem(dlg, IDC_COLLECTION_LIST);
            for (int i = 0; i < (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); ++i) {
                char text[100] = "";
                LVITEMA it{};
                it.pszText = text;
                it.cchTextMax = sizeof text;
                SendMessageA(list, LVM_GETITEMTEXTA, i, (LPARAM)&it);
                rows.push_back(text);
            }
            PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        view->OnOpenCollections();
        // If no dialog showed, the action would still be waiting and would run on the next dialog
        // of a later case.
        dialogdriver::pendingAction() = nullptr;   // a dialog that never showed takes no later action
        EXPECT_EQ(!c.rows.empty(), shown);
        EXPECT_EQ(c.rows, rows);
        EXPECT_EQ(c.rows.empty() ? std::vector<UINT>{IDS_COLLECTION_LIST_DAMAGED} : std::vector<UINT>{}, messages.ids());
    }
    // Nothing was listed: each dialog was cancelled or never shown.
    EXPECT_TRUE(requestsOf("5301").empty());
}

// The collection dialog over a reply of the test's own: it asks the server for nothing.
class ReplyCollectionDlg : public CCollectionBrowserDlg {
public:
    // A collection dialog whose test code runs in place of its own start-up: OnInitDialog skips
    // CCollectionBrowserDlg's version and calls CDialog's, so the dialog sends no request.
    ReplyCollectionDlg(CWnd* pParent, std::function<void(ReplyCollectionDlg&)> onShown)
        : CCollectionBrowserDlg(pParent), m_onShown(std::move(onShown)) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The column that the skipped start-up would have made; the list needs it for its rows.
        m_listCollections.InsertColumn(0, "Collection", LVCFMT_LEFT, 150);
        // Runs the test's code while the dialog and its controls exist.
        m_onShown(*this);
        // The dialog ends as soon as it has started, so DoModal returns once the test's code is
        // done.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    std::function<void(ReplyCollectionDlg&)> m_onShown;
};

// Runs the step with each allocation of the calling thread failing in turn (allocation 0: none).
void withEachAllocationFailing(const std::function<void()>& reset, const std::function<void()>& step,
                               const std::function<void(long failing)>& check) {
    // First a run with no allocation failing (Watch(0)). It counts the allocations of the step,
    // and this is the count the later runs go through.
    reset();
    allocfault::Watch(0);
    step();
    long allocations = allocfault::Stop();
    // A step that allocates nothing would check nothing.
    ASSERT_GT(allocations, 0);
    check(0);
    for (long failing = 1; failing <= allocations; ++failing) {
        SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
        // reset must bring the state back each time, so that allocation number failing is the same
        // allocation in every run.
        reset();
        allocfault::Watch(failing);
        step();
        allocfault::Stop();
        check(failing);
    }
}

// The names among the expected ones that were kept, which must be the first of them.
size_t keptPrefix(const std::vector<std::string>& kept, const std::vector<std::string>& all) {
    // For example, a kept list of alpha and beta against alpha, beta and gamma returns 2. A list
    // of beta alone fails, because it is not the leading part.
    EXPECT_LE(kept.size(), all.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + std::min(kept.size(), all.size())), kept);
    return kept.size();
}

// When an allocation fails while the collection list is read, one out-of-memory message names the
// dialog, and the records made before the failure stay listed.
TEST_F(BrowserViewTest, MemoryRunningOutWhileTheCollectionListIsReadIsReportedAndKeepsTheRecordsMadeSoFar) {
    // Names and titles too long to be kept inside a string object: each takes an allocation.
    const std::vector<std::string> all = {"alpha collection of manuals", "beta collection of manuals",
                                          "gamma collection of manuals"};
    std::string reply;
    for (const std::string& name : all) reply += "[1.1.1.1];80;" + name + ";folder of the " + name + ";Title of the " + name + ";";
    size_t mostKept = 0;
    ReplyCollectionDlg dlg(view, [&](ReplyCollectionDlg& d) {
        // With descriptions on, the titles are read too, which adds more allocations per record.
        d.m_bWithDescriptions = 1;
        withEachAllocationFailing(
            [&] {
                d.m_listCollections.DeleteAllItems();
                // Swapping with an empty vector frees the capacity, so every run grows the vector
                // from nothing and allocates in the same places.
                std::vector<CollectionRecord>().swap(d.m_collections);   // every run grows the list alike
                messages.calls.clear();
            },
            [&] { EXPECT_EQ(1, d.ParseCollections(reply.data(), (int)reply.size())); },
            [&](long failing) {
                std::vector<std::string> kept;
                for (const CollectionRecord& r : d.m_collections) kept.push_back(r.name);
                // Every kept record has a row in the list, and no row exists without a record.
                EXPECT_EQ((int)kept.size(), d.m_listCollections.GetItemCount());
                size_t n = keptPrefix(kept, all);
                if (failing == 0) {
                    EXPECT_EQ(3u, n);
                    EXPECT_TRUE(messages.calls.empty());
                    return;
                }
                ASSERT_EQ(1u, messages.calls.size());
                EXPECT_EQ((UINT)IDS_NO_MEMORY_AT, messages.calls[0].id);
                EXPECT_NE(std::string::npos, std::string(messages.calls[0].text).find(" (CollectionBrowserDlg, line "))
                    << messages.calls[0].text;
                // The best a failing run can keep is two records, so a failure during the third
                // record drops that record whole.
                mostKept = std::max(mostKept, n);
            });
    });
    dlg.DoModal();
    EXPECT_EQ(2u, mostKept);
}

// When an allocation fails while the dialog copies the server's reply, the dialog itself reports
// it, and nothing is thrown out of ListCollections.
TEST_F(BrowserViewTest, MemoryRunningOutWhileTheCollectionReplyIsCopiedIsReportedByTheDialog) {
    library.documents = {{"alpha collection of manuals", 1}, {"beta collection of manuals", 1}};
    library.collectionList = "[127.0.0.1];10243;alpha collection of manuals;alpha;Title of the alpha collection;"
                             "[127.0.0.1];10243;beta collection of manuals;beta;Title of the beta collection;";
    // 0 here, where the complete local set below uses 1, so ListCollections asks the fake server,
    // whose collectionList is the reply.
    app->m_prefs.m_nDataSrc = 0;
    int reported = 0;
    ReplyCollectionDlg dlg(view, [&](ReplyCollectionDlg& d) {
        withEachAllocationFailing(
            [&] {
                d.m_listCollections.DeleteAllItems();
                std::vector<CollectionRecord>().swap(d.m_collections);
                messages.calls.clear();
            },
            [&] {
                // Nothing escapes to the window procedure (which would report 5068).
                bool escaped = false;
                try {
                    d.ListCollections();
                } catch (...) {
                    escaped = true;
                }
                EXPECT_FALSE(escaped);
            },
            [&](long failing) {
                if (failing == 0) {
                    EXPECT_EQ(2, d.m_listCollections.GetItemCount());
                    EXPECT_TRUE(messages.calls.empty());
                    return;
                }
                // Counts the failing runs whose out-of-memory message names the dialog. Not every
                // failing allocation has to produce one, but at least one run must, as checked
                // after DoModal.
                for (const auto& call : messages.calls)
                    if (call.id == IDS_NO_MEMORY_AT &&
                        std::string(call.text).find(" (CollectionBrowserDlg, line ") != std::string::npos)
                        ++reported;
                // A failure reported as an unexpected exception would mean it escaped the dialog's
                // own handling.
                EXPECT_EQ(0, std::count_if(messages.calls.begin(), messages.calls.end(),
                                            [](const fw::MessageBoxCall& c) { return c.id == IDS_UNEXPECTED_EXCEPTION; }));
            });
    });
    dlg.DoModal();
    EXPECT_GT(reported, 0);
}

// UpdateOK must refuse two collections where one is allowed, and a failure inside that check must
// not disable OK or show a half-made warning.
TEST_F(BrowserViewTest, AFailureInsideTheCheckOfTheSelectionLeavesOKAsItWas) {
    std::string reply;
    for (const char* name : {"alpha collection of manuals", "beta collection of manuals"})
        reply += std::string("[1.1.1.1];80;") + name + ";folder;Title of the " + name + ";";
    app->m_prefs.m_nDataSrc = 0;
    app->m_prefs.m_nMaxServerCollections = 1;
    ReplyCollectionDlg dlg(view, [&](ReplyCollectionDlg& d) {
        d.m_bWithDescriptions = 1;
        // Two collections read from the test's own reply, with the limit of 1 set above.
        ASSERT_EQ(1, d.ParseCollections(reply.data(), (int)reply.size()));
        d.m_listCollections.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        d.m_listCollections.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        BOOL result = TRUE;
        withEachAllocationFailing(
            [&] {
                // The warning flag is reset for every run; otherwise only the first run could
                // warn.
                d.m_bLimitWarned = 0;
                // OK starts enabled in every run, so a run that disables it shows this.
                d.m_btnOK.EnableWindow(TRUE);
                messages.calls.clear();
            },
            [&] {
                bool escaped = false;
                try {
                    result = d.UpdateOK();
                } catch (...) {
                    escaped = true;
                }
                EXPECT_FALSE(escaped);
            },
            [&](long failing) {
                // Two collections chosen where one is allowed: OK is not to be taken either way.
                EXPECT_FALSE(result);
                if (failing == 0) {
                    // With no failure, the check disables OK and warns once about too many
                    // collections.
                    EXPECT_FALSE(d.m_btnOK.IsWindowEnabled());
                    EXPECT_EQ(std::vector<UINT>{IDS_TOO_MANY_COLLECTIONS}, messages.ids());
                } else {
                    // A failing run leaves OK as reset left it, enabled.
                    EXPECT_TRUE(d.m_btnOK.IsWindowEnabled());
                }
            });
    });
    dlg.DoModal();
}

// When an allocation fails while a result page is read, the view reports it, the parse returns 0,
// and the records made before the failure stay listed and counted once.
TEST_F(BrowserViewTest, MemoryRunningOutWhileAPageIsReadIsReportedAndKeepsTheRecordsMadeBefore) {
    library.documents = {{"manuals", 3}};
    RecordedRequest request;
    // The same page request as the first listing of a collection, so the fake library answers with
    // its three-row page.
    request.text = "5301;1;manuals;;MISC;HTML;1;100;12;VdkVgwKey;DocumentNumber;DocumentRevision;DocumentTitle;Score;"
                   "DocumentType;DocumentFunction;ProductName;NumPages;EncryptOnCD;SubmitterEMail;LanguageCode;Score desc;";
    const std::string page = ReplyBody(library.Answer(request));
    const std::vector<std::string> all = {"manuals/docs/doc1.pdf", "manuals/docs/doc2.pdf", "manuals/docs/doc3.pdf"};
    CollectionRecord collection;
    strcpy(collection.name, "manuals");
    size_t mostKeptAfterReport = 0;
    int parsed = -1, rows = -1;
    // What the program's start-up sets: a handler of a message that throws reports it.
    AFX_UNEXPECTED_HANDLER before = AfxSetUnexpectedHandler([] {
        CException e(FALSE);
        e.ReportError(MB_OK | MB_ICONSTOP, IDS_UNEXPECTED_EXCEPTION);
    });
    withEachAllocationFailing(
        [&] {
            view->DeleteResults();
            // Swapping with an empty container frees the capacity, so every run allocates in the
            // same places.
            decltype(view->m_records)().swap(view->m_records);   // every run grows the list alike
            view->m_status.m_nListed = 0;
            messages.calls.clear();
        },
        [&] { parsed = view->ParseResultPage(page.data(), (int)page.size(), collection, 0, &rows); },
        [&](long failing) {
            std::vector<std::string> kept;
            for (const auto& r : view->m_records) kept.push_back(r->VdkVgwKey);
            // Every record made is listed, counted once, in reply order.
            EXPECT_EQ((int)kept.size(), view->m_listResults.GetItemCount());
            // The listed count matches the records, so no record is counted twice or missed.
            EXPECT_EQ((int)kept.size(), view->m_status.m_nListed);
            size_t n = keptPrefix(kept, all);
            if (failing == 0) {
                EXPECT_EQ(1, parsed);
                EXPECT_EQ(3, rows);
                EXPECT_EQ(3u, n);
                EXPECT_TRUE(messages.calls.empty());
                return;
            }
            ASSERT_EQ(1u, messages.calls.size());
            // The failure fell in the list's notification handler, which reported it through the
            // handler set above, and the parse itself went on.
            if (messages.calls[0].id == (UINT)IDS_UNEXPECTED_EXCEPTION) {
                // The allocation failed in a handler of the list's notifications: the window
                // reported it, and the page went on.
                EXPECT_EQ(1, parsed);
                EXPECT_EQ(3u, n);
                return;
            }
            EXPECT_EQ((UINT)IDS_NO_MEMORY_AT, messages.calls[0].id);
            EXPECT_NE(std::string::npos, std::string(messages.calls[0].text).find(" (TessBrowserView, line "))
                << messages.calls[0].text;
            // A failure in the parse itself gives 0, and the most any such run keeps is the first
            // two records.
            EXPECT_EQ(0, parsed);
            mostKeptAfterReport = std::max(mostKeptAfterReport, n);
        });
    // The program's earlier handler is put back for the tests that follow.
    AfxSetUnexpectedHandler(before);
    EXPECT_EQ(2u, mostKeptAfterReport);
}

// A form with no terms starts no search and shows nothing. A term with broken syntax is refused
// with a box and starts no request.
TEST_F(BrowserViewTest, AnEmptyOrBrokenFormStartsNoSearch) {
    library.documents = {{"manuals", 3}};
    choose({{"manuals", 1}});
    view->OnSearch();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(messages.calls.empty());
    // The empty parentheses make a term that the query builder refuses.
    type(IDC_TERM2, "pump()");
    view->OnSearch();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(std::vector<UINT>(1, IDS_QUERY_REFUSED), messages.ids());
    EXPECT_EQ(0, view->m_bBusy);
}

// A query too long for its page request is refused with a box and a status text and is not sent
// cut. Shorter rows are searched as usual.
TEST_F(BrowserViewTest, AQueryTooLongForItsRequestIsNotSearchedButSaidToBeUnsearchable) {
    library.documents = {{"manuals", 3}};
    choose({{"manuals", 1}});
    // Four rows of 10,000 characters make a page request longer than a request holds: it would go
    // out cut, its query with it. Rows of 1,000 fit.
    const struct { size_t row; bool searched; } cases[] = {{10000, false}, {1000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        messages.calls.clear();
        size_t pagesBefore = pageStarts().size();
        // The same text goes into all four term rows. The second case overwrites the rows of the
        // first.
        for (int id : {IDC_TERM1, IDC_TERM2, IDC_TERM3, IDC_TERM4}) type(id, std::string(c.row, 'x').c_str());
        view->OnSearch();
        EXPECT_EQ(c.searched, pageStarts().size() > pagesBefore);
        if (c.searched) continue;
        EXPECT_EQ(std::vector<UINT>(1, IDS_QUERY_NOT_ACCEPTED), messages.ids());
        EXPECT_EQ(CString("These search terms cannot be searched: they do not make a query that the search service "
                          "accepts. Please change the terms."),
                  controlText(IDC_STATUS));
        EXPECT_EQ(0, view->m_bBusy);
    }
}

// Search options OK applies a new history size to the query line. A size of 0 leaves the line's
// size as it is. While a local collection request runs the sheet, the size is not applied.
TEST_F(BrowserViewTest, ANewHistorySizeOfTheSearchOptionsReachesTheQueryLine) {
    // A complete local set, so that the sheet takes OK at once.
    app->m_prefs.m_nDataSrc = 1;
    app->m_prefs.m_strRootPath = "C:\\lib";
    app->m_prefs.m_nViewingMethod = 1;
    app->m_prefs.m_strPluginLoc = "C:\\plug";
    app->m_prefs.m_strLanguage = "English";
    // Saved so that the sheet reads these settings and can take OK.
    app->m_prefs.Save();
    const struct {
        const char* what;
        int size;
        int fromRequest;
        int expected;
    } cases[] = {
        {"a new size", 25, 0, 25},
        {"the size it had", 0, 0, 10},
        {"a new size while a local collection request runs the sheet", 25, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a line of 10 entries.
        view->SetQueryHistorySize(10);
        app->m_prefs.m_nHistorySize = 0;   // as every load of the settings leaves it
        app->m_bPrefsFromRequest = c.fromRequest;
        CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
        whenDialogShows([&](HWND hSheet) {
            // The options page takes part once it has been shown.
            SendMessageA(hSheet, PSM_SETCURSEL, 1, 0);
            sheet.m_pSearchOptionsPage->m_nHistorySize = c.size;
            PostMessageA(hSheet, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(IDOK, sheet.DoModal());
        EXPECT_EQ(c.expected, view->m_comboQuery.m_nMaxEntries);
    }
    // Put back so that later tests see the usual settings.
    app->m_bPrefsFromRequest = 0;
}

// Clear empties the terms and lists the chosen collections again with an empty query, showing no
// box even when a collection has no documents.
TEST_F(BrowserViewTest, ClearListsTheChosenCollectionsAgainQuietly) {
    library.documents = {{"manuals", 0}, {"notes", 2}};
    choose({{"manuals", 1}, {"notes", 1}});
    type(IDC_TERM1, "oil");
    type(IDC_TERM3, "pump");
    view->OnClear();
    EXPECT_EQ(CString(), controlText(IDC_TERM1));
    EXPECT_EQ(CString(), controlText(IDC_TERM3));
    // The empty form's query lists everything; a collection without documents does not end it.
    EXPECT_EQ((std::vector<std::string>{"manuals@1", "notes@1"}), pageStarts());
    // The second page request, for notes, carries the sort order and an empty query with no <MANY>
    // term.
    EXPECT_NE(std::string::npos, requestsOf("5301")[1].find(";Score desc;")) << requestsOf("5301")[1];
    EXPECT_EQ(std::string::npos, requestsOf("5301")[1].find("<MANY>"));
    EXPECT_EQ(2, view->m_listResults.GetItemCount());
    EXPECT_TRUE(messages.calls.empty());
}

// Listed documents are found by their file path in any letter case. A name listed twice, or not
// listed at all, finds no row. Opening and stepping move the selection, and the information box
// asks the server afresh.
TEST_F(BrowserViewTest, ListedDocumentsAreFoundByNameOpenedAndDescribed) {
    library.documents = {{"manuals", 3}, {"notes", 3}};
    choose({{"manuals", 1}, {"notes", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    ASSERT_EQ(6, view->m_listResults.GetItemCount());

    DocumentRecord* found = nullptr;
    // The path ends in collect\NOTES\docs\doc2.PDF, which matches notes/docs/doc2.pdf in any case.
    // That is row 4: manuals fills rows 0 to 2 and notes rows 3 to 5.
    int row = view->FindDocumentRow("C:\\Library\\collect\\NOTES\\docs\\doc2.PDF", &found);
    ASSERT_EQ(4, row);
    EXPECT_STREQ("notes/docs/doc2.pdf", found->VdkVgwKey);
    // A cache path gives only the file name, and doc2.pdf is listed in both collections, so no row
    // is chosen.
    EXPECT_EQ(-1, view->FindDocumentRow("C:\\cache\\doc2.pdf"));   // two listed documents of that name
    EXPECT_EQ(-1, view->FindDocumentRow("C:\\Library\\collect\\manuals\\docs\\doc9.pdf"));

    // Opening copies the record, without its hit list, and hands it to the external viewer, which
    // finds no cache folder for a copy in this test's settings.
    view->m_listResults.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // Moves the selection from row 0 to row 4, the notes doc2 row.
    view->m_listResults.SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    view->OpenSelectedDocument();
    EXPECT_STREQ("notes/docs/doc2.pdf", app->m_currentRecord.VdkVgwKey);
    EXPECT_EQ(nullptr, app->m_currentRecord.HitData);
    // The external viewer finds no cache folder in these settings, so its box is the only message.
    EXPECT_EQ(std::vector<UINT>(1, IDS_NO_CACHE_FOLDER), messages.ids());

    // Next and previous move the selection and open that row.
    view->OnNextDocument();
    EXPECT_EQ(5, view->GetCurrentRow());
    EXPECT_STREQ("notes/docs/doc3.pdf", app->m_currentRecord.VdkVgwKey);
    view->OnNextDocument();
    // At the last row, Next stays on row 5.
    EXPECT_EQ(5, view->GetCurrentRow());

    // The document information asks for the page count and categories afresh.
    CString pages, categories;
    whenDialogShows([&](HWND dlg) {
        char buf[200];
        GetDlgItemTextA(dlg, IDC_INFO_PAGES, buf, sizeof buf);
        pages = buf;
        GetDlgItemTextA(dlg, IDC_INFO_CATEGORIES, buf, sizeof buf);
        categories = buf;
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    view->OnDocumentInfo();
    // The page count and the categories come from the one-row request below, sent when the box
    // opened.
    EXPECT_EQ(CString("7"), pages);
    EXPECT_EQ(CString("Product=Router\r\nFunction=Reference\r\nType=Guide\r\n"), categories);
    // One row for doc3 (first row 1, one row), asking four named fields.
    EXPECT_EQ("5301;1;notes;notes/docs/doc3.pdf;MISC;HTML;1;1;4;NumPages;ProductName;DocumentFunction;DocumentType;",
              requestsOf("5301").back());
}

// NEAR may join only rows searched in full text. Choosing NEAR sets the row below to full text and
// locks it, a title row takes NEAR out of the connector, and the query uses the NEAR distance from
// the settings.
TEST_F(BrowserViewTest, NearJoinsOnlyFullTextRows) {
    library.documents = {{"manuals", 1}};
    choose({{"manuals", 1}});
    type(IDC_TERM1, "x");
    // Until rows are listed the form is disabled, and its selection handlers would not act.
    view->OnSearch();   // the form is enabled once rows are listed
    HWND connector1 = GetDlgItem(view->m_hWnd, IDC_CONNECTOR1), field1 = GetDlgItem(view->m_hWnd, IDC_FIELD1),
         field2 = GetDlgItem(view->m_hWnd, IDC_FIELD2);
    // Sets a combo's selection and sends the change notification the user's choice would send.
    auto select = [&](HWND combo, int item, int id) {
        SendMessageA(combo, CB_SETCURSEL, item, 0);
        view->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
    };
    select(field2, 1, IDC_FIELD2);
    // Item 2 of the connector is NEAR. It turns the second row back to item 0 and disables its
    // field choice.
    select(connector1, 2, IDC_CONNECTOR1);
    EXPECT_EQ(0, (int)SendMessageA(field2, CB_GETCURSEL, 0, 0));
    EXPECT_FALSE(IsWindowEnabled(field2));
    // A title row above takes NEAR away; the connector falls back to AND.
    select(field1, 1, IDC_FIELD1);
    EXPECT_EQ(CB_ERR, (int)SendMessageA(connector1, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"NEAR"));
    EXPECT_EQ(0, (int)SendMessageA(connector1, CB_GETCURSEL, 0, 0));
    EXPECT_TRUE(IsWindowEnabled(field2));
    select(field1, 0, IDC_FIELD1);
    EXPECT_NE(CB_ERR, (int)SendMessageA(connector1, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"NEAR"));
    type(IDC_TERM1, "engine");
    type(IDC_TERM2, "oil");
    select(connector1, 2, IDC_CONNECTOR1);
    // The 8 of <NEAR/8> is the NEAR distance set in SetUp.
    EXPECT_EQ(CString("(<MANY>engine<NEAR/8> <MANY>oil)"), view->BuildQuery(1));
}

// ------------------------------------------------------------------ query helpers

RECT placeOf(HWND form, int id) {
    // A control's rectangle in the form's client coordinates. MapWindowPoints with a count of 2
    // converts both corners of the RECT.
    RECT r;
    GetWindowRect(GetDlgItem(form, id), &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Reads the WS_VISIBLE style bit instead of IsWindowVisible, so the answer does not depend on
// whether the parents are shown.
bool styleShown(HWND form, int id) { return (GetWindowLongA(GetDlgItem(form, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Query line mode hides the term rows, shows the line, moves the lower controls down by 50 and
// grows the results by 50. Leaving it puts everything back, even after a resize. A search from the
// line stores the line in its history.
TEST_F(BrowserViewTest, TheQueryLineTakesTheFormsPlaceAndSearchesWithItsHistory) {
    const std::string history = "Software\\search_tests\\59648\\1053";
    // Starts from an empty history, so the count of one entry below holds.
    RegDeleteTreeA(HKEY_CURRENT_USER, history.c_str());
    library.documents = {{"manuals", 3}};
    choose({{"manuals", 1}});
    HWND form = view->m_hWnd;
    const int moved[] = {IDC_LOWER_TEXT, IDC_OCCURRENCES, IDC_OPEN, IDC_STATUS};
    std::map<int, RECT> before;
    // Records where the controls stand in form mode before any change.
    for (int id : {IDC_LOWER_TEXT, IDC_OCCURRENCES, IDC_OPEN, IDC_STATUS, IDC_LOWER_FRAME, IDC_RESULTS})
        before[id] = placeOf(form, id);
    type(IDC_TERM1, "engine");

    view->SendMessage(WM_COMMAND, ID_QUERY_LINE_MODE);
    EXPECT_EQ(1, view->m_bQueryLineMode);
    EXPECT_TRUE(styleShown(form, IDC_QUERY_LINE));
    for (int id : {IDC_TERM1, IDC_TERM4, IDC_FIELD1, IDC_CONNECTOR3}) EXPECT_FALSE(styleShown(form, id)) << id;
    // Each control below the line moves down by 50 pixels.
    for (int id : moved) EXPECT_EQ(before[id].top + 50, placeOf(form, id).top) << id;
    EXPECT_EQ(before[IDC_LOWER_FRAME].top + 50, placeOf(form, IDC_LOWER_FRAME).top);
    // The lower frame's top moves down by 50 and its bottom stays, so the frame shrinks by 50.
    EXPECT_EQ(before[IDC_LOWER_FRAME].bottom, placeOf(form, IDC_LOWER_FRAME).bottom);
    EXPECT_EQ(before[IDC_RESULTS].bottom + 50, placeOf(form, IDC_RESULTS).bottom);
    // The line lies inside the lower frame, under its text.
    RECT line = placeOf(form, IDC_QUERY_LINE);
    EXPECT_GE(line.top, placeOf(form, IDC_LOWER_TEXT).bottom);
    EXPECT_LT(line.top, placeOf(form, IDC_LOWER_FRAME).bottom);

    // Back at the form, everything stands where it stood.
    view->SendMessage(WM_COMMAND, ID_QUERY_LINE_MODE);
    EXPECT_EQ(0, view->m_bQueryLineMode);
    for (const auto& b : before) {
        RECT now = placeOf(form, b.first);
        EXPECT_EQ(b.second.top, now.top) << b.first;
        EXPECT_EQ(b.second.bottom, now.bottom) << b.first;
    }

    view->SendMessage(WM_COMMAND, ID_QUERY_LINE_MODE);
    // A search from the line sends the line's query and keeps the line in its history.
    view->m_comboQuery.SetWindowText("oil Full Text or pump title");
    view->OnSearch();
    std::vector<std::string> pages = requestsOf("5301");
    ASSERT_FALSE(pages.empty());
    // "oil" becomes a full-text term, and "pump title" a title filter, joined by OR.
    EXPECT_NE(std::string::npos, pages.back().find(";Score desc;(<MANY>oil OR <FILTER>(DocumentTitle <CONTAINS> pump))"))
        << pages.back();
    char stored[200] = "";
    DWORD size = sizeof stored;
    // The line is stored under the value name "10" of its history key.
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_CURRENT_USER, history.c_str(), "10", RRF_RT_REG_SZ, nullptr, stored, &size));
    EXPECT_STREQ("oil Full Text or pump title", stored);
    EXPECT_EQ(1, view->m_comboQuery.GetCount());

    // Resizing the window in the line's mode keeps the line's offsets.
    CFrameWnd* frame = view->GetParentFrame();
    RECT fr;
    frame->GetWindowRect(&fr);
    // The frame grows by 60 by 40 while in line mode.
    frame->SetWindowPos(nullptr, 0, 0, fr.right - fr.left + 60, fr.bottom - fr.top + 40, SWP_NOMOVE | SWP_NOZORDER);
    std::map<int, RECT> lineMode;
    for (int id : moved) lineMode[id] = placeOf(form, id);
    view->SendMessage(WM_COMMAND, ID_QUERY_LINE_MODE);
    // After the resize, leaving line mode moves each control up by exactly the 50 it was moved
    // down.
    for (int id : moved) EXPECT_EQ(lineMode[id].top - 50, placeOf(form, id).top) << id;

    // The form keeps its terms and the line its text.
    EXPECT_FALSE(styleShown(form, IDC_QUERY_LINE));
    EXPECT_TRUE(styleShown(form, IDC_TERM1));
    EXPECT_EQ(CString("engine"), controlText(IDC_TERM1));
    EXPECT_EQ(CString("oil Full Text or pump title"), controlText(IDC_QUERY_LINE));
    // Back in form mode, the query is built from the form's terms, not from the line.
    EXPECT_EQ(CString("(<MANY>engine)"), view->BuildQuery(1));
    RegDeleteTreeA(HKEY_CURRENT_USER, history.c_str());
}

// Categories chosen in the category box filter the listing and every later search, but not the
// occurrences query. Opening the collections again removes the filter.
TEST_F(BrowserViewTest, TheCategoryFilterNarrowsTheSearchUntilCollectionsAreOpenedAgain) {
    library.documents = {{"manuals", 3}};
    // Selects the first collection, manuals, in the collection dialog and takes OK.
    auto openManuals = [&] {
        whenDialogShows([](HWND dlg) {
            LVITEMA state{};
            state.stateMask = state.state = LVIS_SELECTED;
            SendMessageA(GetDlgItem(dlg, IDC_COLLECTION_LIST), LVM_SETITEMSTATE, 0, (LPARAM)&state);
            PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        });
        view->OnOpenCollections();
    };
    openManuals();
    // Opening collections makes the categories box that OnCategories shows.
    ASSERT_TRUE(view->m_pCategoriesDlg);
    // The fake library's documents are all of product Router, function Reference, type Guide.
    std::vector<std::string> products;
    whenDialogShows([&](HWND dlg) {
        // The product values come from the listed documents, so only Router is offered.
        products = listBoxLines(GetDlgItem(dlg, IDC_CATEGORY_VALUES));
        // Category 0 is the product and category 2 the type. Each value is added as the user would
        // add it.
        chooseCategoryValue(dlg, 0, "Router");
        chooseCategoryValue(dlg, 2, "Guide");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    });
    view->OnCategories();
    EXPECT_EQ((std::vector<std::string>{"Router"}), products);
    const std::string filter =
        "(<FILTER>(ProductName <CONTAINS> \"Router\")) <AND> (<FILTER>(DocumentType <CONTAINS> \"Guide\"))";
    // OK lists the collection again, with the filter alone as the query.
    EXPECT_NE(std::string::npos, requestsOf("5301").back().find(";Score desc;(" + filter + ")")) << requestsOf("5301").back();
    type(IDC_TERM1, "oil");
    view->OnSearch();
    // A search joins its terms and the filter with <AND>.
    EXPECT_NE(std::string::npos, requestsOf("5301").back().find(";Score desc;((<MANY>oil) <AND> " + filter + ")"));
    // Occurrences are asked for without the filter.
    EXPECT_EQ(CString("(<MANY>oil)"), view->BuildQuery(0));

    openManuals();
    // The new choice of collections leaves no filter, so the next search has the terms alone.
    EXPECT_EQ(CString(), view->GetCategoryFilter());
    type(IDC_TERM1, "oil");
    view->OnSearch();
    EXPECT_NE(std::string::npos, requestsOf("5301").back().find(";Score desc;(<MANY>oil)")) << requestsOf("5301").back();
    EXPECT_TRUE(messages.calls.empty());
}

// The word list is a modeless box. It asks for words on another thread, puts the selected words
// into the empty term rows until the form is full, and in line mode adds them to the line.
TEST_F(BrowserViewTest, WordsOfTheWordListFillTheEmptyTermRowsOrTheQueryLine) {
    library.documents = {{"manuals", 3}};
    server.SetHandler([this](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5304;") == 0)
            return ScriptedReply::Whole("4;<TR><TD>oil</TD><TD>9</TD></TR><TR><TD>oily</TD><TD>3</TD></TR>"
                                        "<TR><TD>ointment</TD><TD>2</TD></TR><TR><TD>oiler</TD><TD>1</TD></TR></TABLE>");
        return library.Answer(r);
    });
    // notes is chosen but not selected, so the word list asks only manuals.
    choose({{"manuals", 1}, {"notes", 0}});
    view->OnWordList();
    CWordListDlg* dlg = view->m_pWordListDlg.get();
    ASSERT_TRUE(dlg && dlg->m_hWnd);
    view->OnWordList();   // a second command only brings it forward
    EXPECT_EQ(dlg, view->m_pWordListDlg.get());
    SetDlgItemTextA(dlg->m_hWnd, IDC_WORD_PREFIX, "oi");
    dlg->OnListWords();
    // The request runs on a thread of its own and ends with a message to the box, so this thread
    // must handle messages until the box stops working.
    ASSERT_TRUE(pumpUntil([&] { return !dlg->IsWorking(); }));
    // The prefix gets a '*', so it asks for every word that starts with "oi".
    EXPECT_EQ((std::vector<std::string>{"5304;1;manuals;;MISC;HTML;;;0;;oi*"}), requestsOf("5304"));
    HWND list = GetDlgItem(dlg->m_hWnd, IDC_WORD_ROWS);
    ASSERT_EQ(4, (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));

    // Four words into a form whose first row holds a term: rows 2 to 4, then the form is full.
    type(IDC_TERM1, "pump");
    LVITEMA all{};
    all.stateMask = all.state = LVIS_SELECTED;
    // An item index of -1 sets the state on every row, selecting all four words.
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&all);
    // The first row already holds pump. oil, oily and ointment fill rows 2 to 4, and oiler is left
    // over, which gives the "form full" box.
    dlg->OnInsertWords();
    EXPECT_EQ(CString("pump"), controlText(IDC_TERM1));
    EXPECT_EQ(CString("oil"), controlText(IDC_TERM2));
    EXPECT_EQ(CString("oily"), controlText(IDC_TERM3));
    EXPECT_EQ(CString("ointment"), controlText(IDC_TERM4));
    EXPECT_EQ(std::vector<UINT>(1, IDS_FORM_FULL), messages.ids());

    // In the line's mode a word is appended to the line after a blank.
    view->OnQueryLineMode();
    view->m_comboQuery.SetWindowText("pump");
    LVITEMA none{};
    none.stateMask = LVIS_SELECTED;
    // A mask of LVIS_SELECTED with a zero state clears the selection of every row. Row 3, oiler,
    // is then selected alone.
    SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
    SendMessageA(list, LVM_SETITEMSTATE, 3, (LPARAM)&all);
    dlg->OnInsertWords();
    // The word goes after a blank, both in the line's text and in the view's copy of it.
    EXPECT_EQ(CString("pump oiler"), controlText(IDC_QUERY_LINE));
    EXPECT_EQ(CString("pump oiler"), view->m_strQueryLine);

    // Cancel closes the list through the view, which drops the drop targets with it.
    dlg->SendMessage(WM_COMMAND, IDCANCEL);
    // Cancel goes through the view, which drops the box together with its drop targets.
    EXPECT_FALSE(view->m_pWordListDlg);
    EXPECT_FALSE(view->m_pDropTarget1);
    EXPECT_FALSE(view->m_pAppendDropTarget);
}

// The occurrences window is a top-level window of the main frame. It shows the pages of the
// current row's document, follows the document opened or activated while it is open, and closes on
// a search.
TEST_F(BrowserViewTest, OccurrencesOfTheCurrentRowOpenInTheMainFramesWindow) {
    library.documents = {{"manuals", 3}};
    server.SetHandler([this](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5305;") == 0)
            return ScriptedReply::Whole("2;<TR><TD>1</TD><TD>4</TD></TR><TR><TD>3</TD><TD>1</TD></TR></TABLE>");
        return library.Answer(r);
    });
    choose({{"manuals", 1}});
    // A title term alone has no pages to show.
    SendDlgItemMessageA(view->m_hWnd, IDC_FIELD1, CB_SETCURSEL, 1, 0);
    type(IDC_TERM1, "oil");
    // The occurrences button is enabled or disabled by the search that ran with that field.
    view->OnSearch();
    ASSERT_EQ(0, view->GetCurrentRow());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(view->m_hWnd, IDC_OCCURRENCES)));
    SendDlgItemMessageA(view->m_hWnd, IDC_FIELD1, CB_SETCURSEL, 0, 0);
    view->OnSearch();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(view->m_hWnd, IDC_OCCURRENCES)));

    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OCCURRENCES, BN_CLICKED), (LPARAM)GetDlgItem(view->m_hWnd, IDC_OCCURRENCES));
    CMainFrame* frame = DYNAMIC_DOWNCAST(CMainFrame, app->m_pMainWnd);
    ASSERT_TRUE(frame->m_pOccurrences && frame->m_pOccurrences->m_hWnd);
    EXPECT_TRUE(IsWindowVisible(frame->m_pOccurrences->m_hWnd));
    // The window has no parent, so it stands on its own beside the main frame.
    EXPECT_EQ(nullptr, GetParent(frame->m_pOccurrences->m_hWnd));
    // The current row's key goes with the browser's query, without the sort order or the page
    // fields.
    EXPECT_EQ((std::vector<std::string>{"5305;1;manuals;manuals/docs/doc1.pdf;;HTML;;;0;;(<MANY>oil)"}), requestsOf("5305"));
    EXPECT_EQ(2, (int)SendDlgItemMessageA(frame->m_pOccurrences->m_hWnd, IDC_OCCURRENCE_PAGES, LVM_GETITEMCOUNT, 0, 0));

    // The next row refreshes the same window; a search closes it.
    CSearchOccurrencesDlg* window = frame->m_pOccurrences.get();
    view->m_listResults.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
    view->m_listResults.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    view->OnOccurrences();
    // The same window is used again for the next row.
    EXPECT_EQ(window, frame->m_pOccurrences.get());
    EXPECT_EQ("5305;1;manuals;manuals/docs/doc2.pdf;;HTML;;;0;;(<MANY>oil)", requestsOf("5305").back());
    EXPECT_TRUE(messages.calls.empty());

    // While it is open, the window follows the document opened from the list (the external
    // viewer then finds no cache folder in this test's settings) and the one the viewer reports
    // activated; a document that is not listed leaves it as it is.
    BSTR first = SysAllocString(L"C:\\cache\\manuals\\docs\\doc1.pdf");
    BSTR unlisted = SysAllocString(L"C:\\cache\\other.pdf");
    view->m_listResults.SetItemState(1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    view->m_listResults.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Opening row 2 sends that row's request to the open window.
    view->OpenSelectedDocument();
    EXPECT_EQ(std::vector<UINT>(1, IDS_NO_CACHE_FOLDER), messages.ids());
    EXPECT_EQ(window, frame->m_pOccurrences.get());
    EXPECT_EQ("5305;1;manuals;manuals/docs/doc3.pdf;;HTML;;;0;;(<MANY>oil)", requestsOf("5305").back());
    // Activation from the viewer gives a cache path, which matches the listed doc1 by its
    // collection and name.
    view->m_xDocEvents.OnActivate(first);
    EXPECT_EQ("5305;1;manuals;manuals/docs/doc1.pdf;;HTML;;;0;;(<MANY>oil)", requestsOf("5305").back());
    view->m_xDocEvents.OnActivate(unlisted);
    // doc1, doc2, doc3 and doc1 again: the unlisted document sent no request.
    EXPECT_EQ(4u, requestsOf("5305").size());
    EXPECT_EQ(window, frame->m_pOccurrences.get());

    // A search closes it; then neither opening nor activation opens it again.
    view->OnSearch();
    // The search closes the window, and nothing afterwards opens it again.
    EXPECT_FALSE(frame->m_pOccurrences);
    view->m_listResults.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    view->OpenSelectedDocument();
    view->m_xDocEvents.OnActivate(first);
    EXPECT_FALSE(frame->m_pOccurrences);
    // Still the four requests from before the search.
    EXPECT_EQ(4u, requestsOf("5305").size());
    SysFreeString(first);
    SysFreeString(unlisted);
}

// While each page of a search is awaited, the program's windows answer what other programs send
// them at once, not only when the page has come. (Pages of a few rows: listing them is quick.)
TEST_F(BrowserViewTest, WhileAPageIsAwaitedTheWindowsAnswerWhatOtherProgramsSendAtOnce) {
    // While a page is awaited, messages sent from another thread must be answered within 500 ms.
    // Each page takes 1.5 s, so a wait that handled no messages would keep the sender waiting.
    library.documents = {{"manuals", 3}, {"notes", 2}};
    library.pageDelayMs = 1500;
    choose({{"manuals", 1}, {"notes", 1}});
    type(IDC_TERM1, "oil");
    HWND main = app->m_pMainWnd->m_hWnd;
    std::atomic<bool> searching{true}, done{false};
    std::atomic<DWORD> slowest{0};
    std::atomic<int> answered{0}, unanswered{0};
    std::thread other([&] {
        while (searching) {
            DWORD start = GetTickCount();
            DWORD_PTR result = 0;
            // Each WM_NULL gives up after 2 s. A slow answer is counted as unanswered, and its
            // time is taken as well.
            if (SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result)) ++answered;
            else ++unanswered;
            DWORD took = GetTickCount() - start;
            if (took > slowest) slowest = took;
            Sleep(200);
        }
        done = true;
    });
    view->OnSearch();
    searching = false;
    // The last message sent is answered here.
    for (MSG msg; !done; Sleep(10))
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    other.join();
    EXPECT_EQ(CString("All 5 documents listed in 2 collections"), controlText(IDC_STATUS));
    // The two pages take at least 3 s, which at one message about every 200 ms is well over 8
    // messages.
    EXPECT_GE(answered, 8);
    EXPECT_EQ(0, unanswered);
    EXPECT_LT(slowest, 500u);
}

// A close that arrives while the occurrences window waits for its pages never destroys what the
// wait still uses: the window's own close gives its request up and the window goes once the
// stack has unwound; the program's close does the same for the whole program.
TEST_F(BrowserViewTest, ACloseWhileTheOccurrencesWindowWaitsForItsPagesGivesTheRequestUpAndGoesAfter) {
    // A close while the occurrences window waits for a page must give up that request without
    // destroying the window during the wait. The window, or the whole program, goes only when the
    // posted messages are handled afterwards.
    app->m_prefs.m_nTimeout = 20000;
    // A 20-second time-out, so a wait that ends within 3 s can only have ended because of the
    // close.
    library.documents = {{"manuals", 3}};
    std::atomic<int> held{0};
    server.SetHandler([&](const RecordedRequest& r) {
        // doc1's pages are answered. Any other document's request is counted and never answered.
        if (r.text.compare(0, 5, "5305;") == 0) {
            if (r.text.find("doc1.pdf") != std::string::npos)
                return ScriptedReply::Whole("1;<TR><TD>1</TD><TD>4</TD></TR></TABLE>");
            ++held;
            return ScriptedReply::Never();
        }
        return library.Answer(r);
    });
    choose({{"manuals", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    CMainFrame* frame = DYNAMIC_DOWNCAST(CMainFrame, app->m_pMainWnd);
    // The first window opens for row 0, doc1, whose answer comes at once.
    view->OnOccurrences();
    ASSERT_TRUE(frame->m_pOccurrences);
    HWND window = frame->m_pOccurrences->m_hWnd;
    auto selectRow = [&](int row) {
        for (int i = 0; i < view->m_listResults.GetItemCount(); ++i)
            view->m_listResults.SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
    };
    auto dispatchPosted = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };

    // The window's close box while it refreshes for the next row.
    selectRow(1);
    // The close is posted first and is seen by the wait of the request that follows.
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD start = GetTickCount();
    view->OnOccurrences();
    // The wait ended because of the close, long before the 20 s time-out.
    EXPECT_LT(GetTickCount() - start, 3000u);
    // The request was sent before its wait gave it up; the server may read it a moment later.
    auto heldReaches = [&](int n) {
        // Waits at most 40 times 50 ms, 2 s in all, for the server to have read n held requests.
        for (int i = 0; i < 40 && held < n; ++i) Sleep(50);
        return held.load();
    };
    EXPECT_EQ(1, heldReaches(1));
    ASSERT_TRUE(frame->m_pOccurrences);   // kept while the request was on the stack
    EXPECT_TRUE(IsWindow(window));
    // The page list stays empty, because the request that was given up listed nothing.
    EXPECT_EQ(0, (int)SendDlgItemMessageA(window, IDC_OCCURRENCE_PAGES, LVM_GETITEMCOUNT, 0, 0));
    dispatchPosted();
    // Only after the posted messages are handled is the window gone, together with the frame's
    // pointer to it.
    EXPECT_FALSE(frame->m_pOccurrences);
    EXPECT_FALSE(IsWindow(window));

    // The program's close while the window is made for another row.
    selectRow(2);
    HWND hMain = frame->m_hWnd;
    // The program's close is posted before a request for row 2, doc3, which the server holds.
    PostMessageA(hMain, WM_CLOSE, 0, 0);
    start = GetTickCount();
    view->OnOccurrences();
    EXPECT_LT(GetTickCount() - start, 3000u);
    EXPECT_EQ(2, heldReaches(2));
    EXPECT_TRUE(IsWindow(hMain));
    // A new window was made for the row, and it still exists while the request is on the stack.
    ASSERT_TRUE(frame->m_pOccurrences);
    EXPECT_TRUE(messages.calls.empty());
    dispatchPosted();
    EXPECT_FALSE(IsWindow(hMain));
    // Handling the posted close destroyed the main frame and the view with it.
    EXPECT_EQ(nullptr, app->m_pMainWnd);
    // The view died with the frame. TearDown sees no main window and closes nothing.
    view = nullptr;
}

} // namespace

namespace {

// The texts one page of the result list draws, in drawing order.
int CALLBACK collectText(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM l) {
    // Called once per metafile record. Text records are gathered as strings, and returning 1 goes
    // on to the next record.
    auto* texts = reinterpret_cast<std::vector<std::string>*>(l);
    if (rec->iType == EMR_EXTTEXTOUTW) {
        auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
        // The record's text lies offString bytes from the start of the record and holds nChars
        // wide characters, with no terminator.
        const WCHAR* w = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(r) + r->emrtext.offString);
        char buf[512] = "";
        // Converts at most 511 bytes, so buf keeps its closing NUL.
        WideCharToMultiByte(CP_ACP, 0, w, (int)r->emrtext.nChars, buf, sizeof buf - 1, nullptr, nullptr);
        texts->push_back(buf);
    } else if (rec->iType == EMR_EXTTEXTOUTA) {
        auto* r = reinterpret_cast<const EMREXTTEXTOUTA*>(rec);
        // ANSI text has no terminator, so its length is taken from nChars.
        texts->push_back(std::string(reinterpret_cast<const char*>(r) + r->emrtext.offString, r->emrtext.nChars));
    }
    return 1;
}

std::vector<std::string> printPage(CTessBrowserView* view, CPrintInfo& info) {
    // A metafile DC with no reference device, which measures as the screen does, and no file.
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    // Prints into an 800 by 600 area.
    info.m_rectDraw = RECT{0, 0, 800, 600};
    view->OnPrint(dc, &info);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<std::string> texts;
    // Collects the texts of the page in the order they were drawn.
    EnumEnhMetaFile(nullptr, emf, collectText, &texts, nullptr);
    DeleteEnhMetaFile(emf);
    return texts;
}

// Printing puts the 30 rows over more than one page, each page with its heading and page number,
// and each row once, numbered in list order. Printing also frees its fonts at the end.
TEST_F(BrowserViewTest, PrintingPutsEveryRowOnceInListOrderOverSeveralPages) {
    library.documents = {{"manuals", 30}};
    choose({{"manuals", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    ASSERT_EQ(30, view->m_listResults.GetItemCount());

    HDC screen = GetDC(nullptr);
    CPrintInfo info;
    // The screen DC stands in for a printer DC in every printing step.
    view->OnBeginPrinting(screen, &info);
    std::vector<std::string> numbers, titles;
    int pages = 0;
    // At most 19 pages. OnPrepareDC ends printing by clearing m_bContinuePrinting.
    for (info.m_nCurPage = 1; info.m_nCurPage < 20; ++info.m_nCurPage) {
        view->OnPrepareDC(screen, &info);
        if (!info.m_bContinuePrinting) break;
        ++pages;
        std::vector<std::string> texts = printPage(view, info);
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Page " + std::to_string(info.m_nCurPage)));
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), "Tessarin Search Results"));
        for (size_t i = 0; i + 1 < texts.size(); ++i) {
            const std::string& t = texts[i];
            // A row number such as "12." starts with a digit and ends with a dot, and the row's
            // title is the next text drawn. Scores such as "1.53" do not end with a dot, so they
            // are not taken.
            if (!t.empty() && t.back() == '.' && isdigit((unsigned char)t[0])) {
                numbers.push_back(t);
                titles.push_back(texts[i + 1]);
            }
        }
    }
    view->OnEndPrinting(screen, &info);
    ReleaseDC(nullptr, screen);
    EXPECT_GT(pages, 1);
    ASSERT_EQ(30u, numbers.size());
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(std::to_string(i + 1) + ".", numbers[i]);
        EXPECT_EQ("Document " + std::to_string(i + 1), titles[i]);
    }
    // OnEndPrinting released the print fonts.
    EXPECT_EQ(nullptr, view->m_pFontNormal);
}

// The application's highlight object as the broker would be: records what it is sent.
class RecordingHiLite : public ITessarinHiLite {
public:
    // Answers only IUnknown and ITessarinHiLite, and hands out the object itself.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (!InlineIsEqualGUID(riid, IID_IUnknown) && !InlineIsEqualGUID(riid, IID_ITessarinHiLite)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    // Only counts references and never deletes the object, which lives on the test's stack. A
    // count back at 1 shows that every reference taken was released.
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(HitNext)() override { return S_OK; }
    STDMETHOD(HitPrev)() override { return S_OK; }
    // One line per call: the name, then "-" for an empty VARIANT or the array's bytes.
    STDMETHOD(Refresh)(BSTR name, VARIANT data) override {
        // The BSTR is copied byte by byte. The names used here are plain ASCII paths, so the text
        // stays readable.
        std::string line(name, name + SysStringLen(name));
        if (V_VT(&data) == VT_EMPTY) {
            line += " -";
        } else if (V_VT(&data) == (VT_ARRAY | VT_UI1) && SafeArrayGetDim(V_ARRAY(&data)) == 1) {
            // If a bound cannot be read, these defaults give hi - lo + 1 = 0 bytes.
            LONG lo = 0, hi = -1;
            SafeArrayGetLBound(V_ARRAY(&data), 1, &lo);
            SafeArrayGetUBound(V_ARRAY(&data), 1, &hi);
            void* bytes = nullptr;
            SafeArrayAccessData(V_ARRAY(&data), &bytes);
            line += " " + std::string(static_cast<const char*>(bytes), size_t(hi - lo + 1));
            SafeArrayUnaccessData(V_ARRAY(&data));
        } else {
            // Any other VARIANT type is written as its type number.
            line += " vt " + std::to_string(V_VT(&data));
        }
        calls.push_back(line);
        return S_OK;
    }
    // Starts at 1 for the test's own reference.
    ULONG refs = 1;
    std::vector<std::string> calls;
};

// A hit list that was fetched: an executed request whose reply is the highlight XML.
class FetchedHitList : public CServerRequest {
public:
    // A request that is never sent. Its reply is the given text.
    explicit FetchedHitList(const std::string& xml) : CServerRequest("5250;", 5250, IDS_SERVICE_VERITYSRV), m_xml(xml) {}
    int GetResult(char** ppReply) override {
        *ppReply = &m_xml[0];
        return int(m_xml.size());
    }
    std::string m_xml;
};

// With a highlight object set, the view sends a listed document's hit list, or an empty VARIANT if
// it has none. An unlisted document is sent nothing. Activation moves the list's focus and
// selection to the document's row.
TEST_F(BrowserViewTest, TheViewAnswersADocumentOpenedWithItsHitListAndFollowsOneActivated) {
    library.documents = {{"manuals", 3}, {"notes", 3}};
    choose({{"manuals", 1}, {"notes", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    ASSERT_EQ(6, view->m_listResults.GetItemCount());
    RecordingHiLite hiLite;
    auto event = [](const wchar_t* name) { return SysAllocString(name); };
    BSTR listed = event(L"C:\\cache\\notes\\docs\\doc2.pdf"), unlisted = event(L"C:\\cache\\other.pdf");

    // Without the highlight object, nothing is sent.
    view->m_xDocEvents.OnOpen(listed);
    app->m_pHiLite = &hiLite;
    // A listed document whose hit list has not been fetched: an empty VARIANT, the name as it came.
    EXPECT_EQ(S_OK, view->m_xDocEvents.OnOpen(listed));
    // Its hit list at hand: exactly its bytes; a document that is not listed: nothing at all.
    DocumentRecord* record = nullptr;
    ASSERT_EQ(4, view->FindDocumentRow("notes/docs/doc2.pdf", &record));
    // The record takes ownership of the fetched request, so the view finds its reply as this
    // document's hit list.
    record->HitData.reset(new FetchedHitList("<XML><Highlight>\n<loc pg=1 pos=3 len=4>\n</Highlight></XML>"));
    view->m_xDocEvents.OnOpen(listed);
    view->m_xDocEvents.OnOpen(unlisted);
    EXPECT_EQ((std::vector<std::string>{"C:\\cache\\notes\\docs\\doc2.pdf -",
                                        "C:\\cache\\notes\\docs\\doc2.pdf <XML><Highlight>\n<loc pg=1 pos=3 len=4>\n</Highlight></XML>"}),
              hiLite.calls);

    // Activation takes the selection and focus off the current row and gives the document's row
    // the focus (the list then selects the focused row, as it does for every row that takes the
    // focus alone); a document that is not listed changes nothing.
    ASSERT_EQ(0, view->GetCurrentRow());
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    // An unlisted document leaves row 0 selected and focused.
    view->m_xDocEvents.OnActivate(unlisted);
    EXPECT_EQ(both, view->m_listResults.GetItemState(0, both));
    view->m_xDocEvents.OnActivate(listed);
    EXPECT_EQ(0u, view->m_listResults.GetItemState(0, both));
    // At first row 4 has only the focus, yet it is already the current row.
    EXPECT_EQ(UINT(LVIS_FOCUSED), view->m_listResults.GetItemState(4, both));
    EXPECT_EQ(4, view->GetCurrentRow());
    // The list's posted settling then selects row 4 as well.
    handlePosted();
    EXPECT_EQ(both, view->m_listResults.GetItemState(4, both));
    // Row 4 is the only selected row.
    EXPECT_EQ(1, (int)view->m_listResults.SendMessage(LVM_GETSELECTEDCOUNT));

    app->m_pHiLite = nullptr;
    // Every reference the view took has been released.
    EXPECT_EQ(1u, hiLite.refs);
    SysFreeString(listed);
    SysFreeString(unlisted);
    EXPECT_TRUE(messages.calls.empty());
}

// A document window's Occurrences command shows its own record's pages with the browser's current
// query. It is disabled when the query's only term is a title term.
TEST_F(BrowserViewTest, ADocumentWindowShowsTheOccurrencesOfItsOwnRecordWithTheBrowsersQuery) {
    library.documents = {{"manuals", 3}};
    server.SetHandler([this](const RecordedRequest& r) {
        if (r.text.compare(0, 5, "5305;") == 0) return ScriptedReply::Whole("1;<TR><TD>2</TD><TD>5</TD></TR></TABLE>");
        return library.Answer(r);
    });
    choose({{"manuals", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    ASSERT_EQ(0, view->GetCurrentRow());

    // The document of the third row, whatever row the list has current.
    CTessarinDoc doc;
    doc.m_bAutoDelete = FALSE;
    // A copy of the third row's record, while the list's current row stays 0.
    doc.m_pRecord.reset(new DocumentRecord(*view->GetRowRecord(2)));
    // Enabled, because the browser's query has a full-text term.
    EXPECT_EQ(1, testcmd::Enabled(&doc, ID_OCCURRENCES));
    doc.OnCmdMsg(ID_OCCURRENCES, CN_COMMAND, nullptr, nullptr);
    CMainFrame* frame = DYNAMIC_DOWNCAST(CMainFrame, app->m_pMainWnd);
    ASSERT_TRUE(frame->m_pOccurrences && frame->m_pOccurrences->m_hWnd);
    EXPECT_EQ((std::vector<std::string>{"5305;1;manuals;manuals/docs/doc3.pdf;;HTML;;;0;;(<MANY>oil)"}), requestsOf("5305"));

    // A title term alone has no pages to show: the item is disabled.
    SendDlgItemMessageA(view->m_hWnd, IDC_FIELD1, CB_SETCURSEL, 1, 0);
    // UpdateData(TRUE) reads the changed field into the view, and the command state follows it.
    view->UpdateData(TRUE);
    EXPECT_EQ(0, testcmd::Enabled(&doc, ID_OCCURRENCES));
    EXPECT_TRUE(messages.calls.empty());
}

// A document window that takes the focus moves the list to the row of its record. A record that is
// not listed leaves no current row, and a second time changes nothing.
TEST_F(BrowserViewTest, ADocumentWindowTakingTheFocusMovesTheListToItsRecord) {
    library.documents = {{"manuals", 4}};
    choose({{"manuals", 1}});
    type(IDC_TERM1, "oil");
    view->OnSearch();
    ASSERT_EQ(0, view->GetCurrentRow());
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;

    CTessarinDoc doc;
    doc.m_bAutoDelete = FALSE;
    doc.m_pRecord.reset(new DocumentRecord(*view->GetRowRecord(2)));
    // A document view on the stack, joined to the stack document by hand.
    CTessarinView docView;
    docView.m_pDocument = &doc;
    docView.SyncResultList();
    // Row 0 loses both its selection and its focus.
    EXPECT_EQ(0u, view->m_listResults.GetItemState(0, both));
    // Row 2 takes the focus, which makes it the current row.
    EXPECT_EQ(UINT(LVIS_FOCUSED), view->m_listResults.GetItemState(2, LVIS_FOCUSED));
    EXPECT_EQ(2, view->GetCurrentRow());

    // The listed record owns the hit list fetched for its document, which a copy never takes
    // along: the window's copy still finds it.
    DocumentRecord* listed = view->GetRowRecord(3);
    // The hit list request is owned by the listed record and stays with it.
    listed->HitData.reset(CreateServerRequest("5250;1;manuals;manuals/docs/doc4.pdf;MISC;PLAIN;;;0;;oil"));
    ASSERT_TRUE(listed->HitData);
    // The copy is made without the hit list, yet the sync still finds row 3 by its key.
    doc.m_pRecord.reset(new DocumentRecord(*listed));
    docView.SyncResultList();
    EXPECT_EQ(0u, view->m_listResults.GetItemState(2, both));
    EXPECT_EQ(3, view->GetCurrentRow());
    // The list then selects the row that has the focus alone.
    handlePosted();
    // The list then selects the focused row 3 and leaves it the only selected row.
    EXPECT_EQ(both, view->m_listResults.GetItemState(3, both));
    EXPECT_EQ(1, (int)view->m_listResults.SendMessage(LVM_GETSELECTEDCOUNT));

    // A record that is not listed takes the current row's states away and gives none.
    strcpy(doc.m_pRecord->VdkVgwKey, "manuals/docs/elsewhere.pdf");
    docView.SyncResultList();
    // The current row lost its states and no row took them, so there is no current row.
    EXPECT_EQ(-1, view->GetCurrentRow());
    // With no current row nothing changes.
    docView.SyncResultList();
    EXPECT_EQ(-1, view->GetCurrentRow());
    // The view is detached from the stack document before both go out of scope.
    docView.m_pDocument = nullptr;
    EXPECT_TRUE(messages.calls.empty());
}

} // namespace
