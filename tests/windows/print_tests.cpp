// The framework's print loop on a real printer of the spooler (one of the test's own that prints
// into a file): every page printed while the "Printing" box names it and the thread's messages
// are handled; Cancel after a page ends the job there and throws it away; a close that comes
// meanwhile is kept until the job has ended.
#include <gtest/gtest.h>
#include "ClosingWnd.h"
#include "TestPrinter.h"
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class TestApp : public CWinApp {};
TestApp theApp;

const UINT kPosted = WM_APP + 1;

// The main window: counts the posted messages it handled.
class MainWnd : public ClosingWnd {
public:
    using ClosingWnd::ClosingWnd;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kPosted) ++posted;
        return ClosingWnd::WindowProc(message, wParam, lParam);
    }
    int posted = 0;
};

// The "Printing" box of this process, or null.
HWND printingBox() {
    HWND box = FindWindowA("#32770", "Printing");
    DWORD pid = 0;
    if (box) GetWindowThreadProcessId(box, &pid);
    return pid == GetCurrentProcessId() ? box : nullptr;
}

std::string itemText(HWND dlg, int id) {
    char text[128] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// A view of a number of pages on the test's printer (no print dialog), that notes what each page
// saw and lets the test act during a page.
class PagesView : public CView {
public:
    UINT pages = 5;
    int begun = 0, ended = 0;
    std::vector<std::string> pageTexts;   // what the box said while each page printed
    std::vector<bool> topEnabled;         // whether the main window took input meanwhile
    std::function<void(UINT)> during;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        pInfo->m_hDC = testprinter::OpenDC();
        return pInfo->m_hDC != nullptr;
    }
    void OnBeginPrinting(HDC, CPrintInfo*) override { ++begun; }
    void OnPrepareDC(HDC, CPrintInfo* pInfo) override {
        if (pInfo) pInfo->m_bContinuePrinting = pInfo->m_nCurPage <= pages;
    }
    void OnPrint(HDC hDC, CPrintInfo* pInfo) override {
        std::string line = "page " + std::to_string(pInfo->m_nCurPage);
        ::TextOutA(hDC, 100, 100, line.c_str(), (int)line.size());
        HWND box = printingBox();
        pageTexts.push_back(box ? itemText(box, AFX_IDC_PRINT_PAGENUM) : "no box");
        topEnabled.push_back(::IsWindowEnabled(GetTopLevelParent()->m_hWnd) != FALSE);
        if (during) during(pInfo->m_nCurPage);
    }
    void OnEndPrinting(HDC, CPrintInfo*) override { ++ended; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PagesView, CView)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
END_MESSAGE_MAP()

struct PrintFixture : ::testing::Test {
    static std::string output() {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        return std::string(tmp) + "tess print test.ps";
    }
    static void SetUpTestSuite() { ASSERT_EQ("", testprinter::Install(output())); }
    void SetUp() override {
        DeleteFileA(output().c_str());
        theApp.m_pMainWnd = &main;
        doc.m_bAutoDelete = FALSE;
        doc.SetTitle("Results");
        hostView(main);
    }
    // A new view of the document in the window (the windows that a test closed made again).
    void hostView(ClosingWnd& host) {
        for (ClosingWnd* w : {static_cast<ClosingWnd*>(&main), &other})
            if (!w->m_hWnd)
                ASSERT_TRUE(w->CreateEx(0, AfxRegisterWndClass(0), "print test", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                        nullptr, nullptr));
        if (doc.GetFirstViewPosition()) view->DestroyWindow();   // a view goes with its window
        view = new PagesView;
        ASSERT_TRUE(view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &host, 1, nullptr));
        doc.AddView(view);
    }
    void TearDown() override {
        theApp.m_pMainWnd = nullptr;
        for (ClosingWnd* w : {static_cast<ClosingWnd*>(&main), &other})
            if (w->m_hWnd) w->DestroyWindow();
        DeleteFileA(output().c_str());
    }
    // The print command as the view's menu gives it: from within the view's handler.
    void print() { view->SendMessage(WM_COMMAND, ID_FILE_PRINT); }
    void dispatchPosted() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    std::vector<std::string> pageNames(UINT n) {
        std::vector<std::string> names;
        for (UINT i = 1; i <= n; ++i) names.push_back("Page " + std::to_string(i));
        return names;
    }
    std::vector<std::string> closed;
    MainWnd main{closed, "main"};
    ClosingWnd other{closed, "other"};
    CDocument doc;
    PagesView* view = nullptr;
};

// Every page is printed and handed to the printer; meanwhile the box names the document and the
// page under way, the main window takes no input, and the thread handles posted messages and
// answers messages sent by other threads between pages. Afterwards the box is gone and the main
// window takes input again.
TEST_F(PrintFixture, EveryPageIsPrintedWhileTheBoxNamesItAndTheThreadAnswers) {
    std::atomic<bool> sending{false}, answered{false};
    std::thread asker;
    int postedBySecondPage = -1;
    std::string docName, boxTitle;
    view->during = [&](UINT page) {
        if (page == 1) {
            HWND box = printingBox();
            docName = box ? itemText(box, AFX_IDC_PRINT_DOCNAME) : "";
            char title[64] = "";
            if (box) GetWindowTextA(box, title, sizeof title);
            boxTitle = title;
            main.PostMessage(kPosted);
            HWND hMain = main.m_hWnd;
            asker = std::thread([&, hMain] {
                sending = true;
                DWORD_PTR result = 0;
                answered = SendMessageTimeoutA(hMain, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
            });
            while (!sending) Sleep(1);
        }
        if (page == 2) postedBySecondPage = main.posted;
    };
    print();
    asker.join();

    EXPECT_EQ("Printing", boxTitle);
    EXPECT_EQ("Results", docName);
    EXPECT_EQ(pageNames(5), view->pageTexts);
    EXPECT_EQ(std::vector<bool>(5, false), view->topEnabled);
    EXPECT_EQ(1, postedBySecondPage);
    EXPECT_TRUE(answered);
    EXPECT_EQ(1, view->begun);
    EXPECT_EQ(1, view->ended);
    EXPECT_EQ(5, testprinter::PagesIn(output()));
    EXPECT_EQ(nullptr, printingBox());
    EXPECT_TRUE(main.IsWindowEnabled());
}

// Cancel, clicked or pressed as Escape while page k prints, ends the job after that page: no
// further page, the printing steps ended, the job thrown away (the printer gets nothing), the box
// gone and the main window and the view as they were.
TEST_F(PrintFixture, CancelDuringAPageEndsTheJobAfterItAndThrowsItAway) {
    struct Case {
        UINT page;
        bool key;
    };
    for (Case c : {Case{1, false}, Case{3, true}}) {
        SCOPED_TRACE(c.page);
        view->pageTexts.clear();
        view->begun = view->ended = 0;
        view->during = [&](UINT page) {
            if (page != c.page) return;
            HWND cancel = GetDlgItem(printingBox(), IDCANCEL);
            if (c.key) {
                PostMessageA(cancel, WM_KEYDOWN, VK_ESCAPE, 1);
                PostMessageA(cancel, WM_KEYUP, VK_ESCAPE, 0xC0000001);
            } else {
                PostMessageA(cancel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                PostMessageA(cancel, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            }
        };
        print();
        EXPECT_EQ(pageNames(c.page), view->pageTexts);
        EXPECT_EQ(1, view->begun);
        EXPECT_EQ(1, view->ended);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(output().c_str()));
        EXPECT_EQ(nullptr, printingBox());
        EXPECT_TRUE(main.IsWindowEnabled());
        EXPECT_TRUE(IsWindow(view->m_hWnd));
        EXPECT_EQ(&doc, view->GetDocument());
    }
    // The next job prints in full.
    view->during = nullptr;
    view->pageTexts.clear();
    print();
    EXPECT_EQ(pageNames(5), view->pageTexts);
    EXPECT_EQ(5, testprinter::PagesIn(output()));
}

// A close during a page of the program's main window, or of the window that holds the view, is
// kept until the job has ended: the job ends after that page and is thrown away, and the window
// closes once the print command has returned. A close of a window the job does not use happens at
// once, and the job goes on to its end.
TEST_F(PrintFixture, ACloseDuringPrintingIsKeptUntilTheJobHasEndedWhenTheJobUsesTheWindow) {
    struct Case {
        const char* host;     // the window holding the view
        const char* closing;  // the window closed during page 2
        bool used;            // whether the job uses it
    };
    for (Case c : {Case{"main", "main", true}, Case{"other", "other", true}, Case{"main", "other", false}}) {
        SCOPED_TRACE(std::string(c.host) + " holds the view, " + c.closing + " closes");
        ClosingWnd& host = std::string(c.host) == "main" ? static_cast<ClosingWnd&>(main) : other;
        ClosingWnd& closing = std::string(c.closing) == "main" ? static_cast<ClosingWnd&>(main) : other;
        ASSERT_NO_FATAL_FAILURE(hostView(host));
        closed.clear();
        DeleteFileA(output().c_str());
        std::vector<std::string> closedDuring;
        view->during = [&](UINT page) {
            if (page == 2) closing.PostMessage(WM_CLOSE);
            if (page == 3) closedDuring = closed;
        };
        print();
        std::vector<std::string> closedByJobEnd = closed, pages = view->pageTexts;
        int ended = view->ended;
        dispatchPosted();   // the view may go with the window now
        EXPECT_EQ(std::vector<std::string>{c.closing}, closed);
        if (c.used) {
            EXPECT_TRUE(closedByJobEnd.empty());
            EXPECT_EQ(pageNames(2), pages);
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(output().c_str()));
        } else {
            EXPECT_EQ(std::vector<std::string>{c.closing}, closedDuring);
            EXPECT_EQ(pageNames(5), pages);
            EXPECT_EQ(5, testprinter::PagesIn(output()));
        }
        EXPECT_EQ(1, ended);
        EXPECT_EQ(nullptr, closing.m_hWnd);
    }
}

} // namespace
