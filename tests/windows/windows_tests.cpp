#include <gtest/gtest.h>
#include "ClosingWnd.h"
#include "CommandState.h"
#include "framework.h"
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const UINT kThreadPing = WM_APP + 7;

// The module's application object: receives thread messages and routes last.
class TestApp : public CWinApp {
public:
    std::vector<std::string> log;
    void OnAppCommand() { log.push_back("app"); }
    void OnThreadPing(WPARAM wParam, LPARAM) {
        log.push_back("ping " + std::to_string(wParam));
        if (pModal) pModal->EndModalLoop(42);
    }
    CWnd* pModal = nullptr;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(1001, OnAppCommand)
    ON_THREAD_MESSAGE(kThreadPing, OnThreadPing)
END_MESSAGE_MAP()

TestApp theApp;

class TestWnd : public CWnd {
public:
    std::vector<std::string>& log() { return theApp.log; }
    void OnOwnCommand() { log().push_back("wnd"); }
    void OnUpdateOwn(CCmdUI* pCmdUI) { pCmdUI->Enable(enableOwn); }
    LRESULT OnRegistered(WPARAM wParam, LPARAM) { log().push_back("registered " + std::to_string(wParam)); return 7; }
    void OnTimer(UINT_PTR) { throw static_cast<int>(3); }
    void OnClose() { AfxThrowNotSupportedException(); }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override {
        if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
        return theApp.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 100, text);
        DDV_MaxChars(pDX, text, 5);
    }
    BOOL enableOwn = TRUE;
    CString text;
    static UINT s_registered;
    DECLARE_MESSAGE_MAP()
};
UINT TestWnd::s_registered = RegisterWindowMessageA("Tessarin Windows Test Message");

BEGIN_MESSAGE_MAP(TestWnd, CWnd)
    ON_COMMAND(1000, OnOwnCommand)
    ON_UPDATE_COMMAND_UI(1000, OnUpdateOwn)
    ON_REGISTERED_MESSAGE(s_registered, OnRegistered)
    ON_WM_TIMER()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

struct Fixture : ::testing::Test {
    void SetUp() override {
        theApp.log.clear();
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "test", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr));
        edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, wnd.m_hWnd, (HMENU)100, nullptr, nullptr);
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) { boxes.push_back(c); return IDOK; });
    }
    void TearDown() override {
        fw::SetMessageBoxHook(nullptr);
        AfxSetUnexpectedHandler(nullptr);
        wnd.DestroyWindow();
    }
    TestWnd wnd;
    HWND edit = nullptr;
    std::vector<fw::MessageBoxCall> boxes;
};

TEST_F(Fixture, CommandsRouteThroughTheMapsAndUpdatesDisableWhatNobodyHandles) {
    wnd.SendMessage(WM_COMMAND, 1000);
    wnd.SendMessage(WM_COMMAND, 1001);
    wnd.SendMessage(WM_COMMAND, 1002);   // nobody
    EXPECT_EQ((std::vector<std::string>{"wnd", "app"}), theApp.log);

    for (UINT id : {1000u, 1001u, 1002u}) {
        wnd.enableOwn = FALSE;
        EXPECT_EQ(id == 1001 ? 1 : 0, testcmd::Enabled(&wnd, id)) << id;   // 1000 disabled by its handler, 1002 by nobody
    }
    EXPECT_EQ((std::vector<std::string>{"wnd", "app"}), theApp.log);   // updates ran no command
    EXPECT_EQ(7, wnd.SendMessage(TestWnd::s_registered, 5));
    EXPECT_EQ("registered 5", theApp.log.back());
}

TEST_F(Fixture, ModalLoopsHandThreadMessagesToTheThread) {
    theApp.pModal = &wnd;
    PostThreadMessageA(GetCurrentThreadId(), kThreadPing, 9, 0);
    EXPECT_EQ(42, wnd.RunModalLoop());
    theApp.pModal = nullptr;
    EXPECT_EQ("ping 9", theApp.log.back());
}

TEST_F(Fixture, ExceptionsInHandlersAreReportedAndUnknownOnesGoToTheHandler) {
    wnd.SendMessage(WM_CLOSE);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(CString("An unsupported operation was attempted."), boxes[0].text);
    static int calls = 0;
    AfxSetUnexpectedHandler([] { ++calls; });
    wnd.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(1, calls);
}

TEST_F(Fixture, DataExchangeFillsReadsAndRefusesTooLongTexts) {
    wnd.text = "abc";
    ASSERT_TRUE(wnd.UpdateData(FALSE));
    char buf[32];
    GetWindowTextA(edit, buf, sizeof buf);
    EXPECT_STREQ("abc", buf);
    SetWindowTextA(edit, "hello");
    ASSERT_TRUE(wnd.UpdateData(TRUE));
    EXPECT_EQ(CString("hello"), wnd.text);
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    SetWindowTextA(edit, "too long");
    EXPECT_FALSE(wnd.UpdateData(TRUE));
    EXPECT_EQ(edit, GetFocus());   // back on the control that failed
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ((UINT)AFX_IDP_PARSE_STRING_SIZE, boxes[0].id);
}

struct WaitFixture : ::testing::Test {
    void SetUp() override {
        for (ClosingWnd* w : {&main, &owner, &other})
            ASSERT_TRUE(w->CreateEx(0, AfxRegisterWndClass(0), "wait test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
        theApp.m_pMainWnd = &main;
        fw::SetMessageBoxHook([this](const fw::MessageBoxCall& c) { boxes.push_back(c); return IDOK; });
    }
    void TearDown() override {
        fw::SetMessageBoxHook(nullptr);
        theApp.m_pMainWnd = nullptr;
        for (ClosingWnd* w : {&main, &owner, &other})
            if (w->m_hWnd) w->DestroyWindow();
    }
    void dispatchPosted() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    std::vector<std::string> closed;
    ClosingWnd main{closed, "main"}, owner{closed, "owner"}, other{closed, "other"};
    std::vector<fw::MessageBoxCall> boxes;
};

// A close that comes while a pumping wait runs is kept until the last wait has ended; it gives up
// the waits that work for the window closed, every wait for the program's main window, and once
// the program is closing no new box is shown.
TEST_F(WaitFixture, ACloseDuringAPumpingWaitIsKeptAndGivesUpTheWaitsThatWorkForIt) {
    {
        fw::PumpingWait programs;
        {
            fw::WaitOwner mine(owner.m_hWnd);
            fw::PumpingWait owners;
            other.SendMessage(WM_CLOSE);
            EXPECT_FALSE(owners.IsGivenUp());
            EXPECT_FALSE(programs.IsGivenUp());
            owner.SendMessage(WM_CLOSE);
            EXPECT_TRUE(owners.IsGivenUp());
            EXPECT_FALSE(programs.IsGivenUp());
            EXPECT_TRUE(fw::IsCloseKept(owner.m_hWnd));
            EXPECT_FALSE(fw::IsProgramClosing());
            AfxMessageBox("still shown");
            EXPECT_EQ(1u, boxes.size());

            // A given-up wait wakes at once even when told to wait for ever.
            DWORD start = GetTickCount();
            MSG msg;
            while (owners.Next(msg)) fw::PumpingWait::Dispatch(msg);
            EXPECT_LT(GetTickCount() - start, 500u);

            main.SendMessage(WM_CLOSE);
            EXPECT_TRUE(programs.IsGivenUp());
            EXPECT_TRUE(fw::IsProgramClosing());
            EXPECT_EQ(IDCANCEL, AfxMessageBox("not shown", MB_RETRYCANCEL));
            EXPECT_EQ(1u, boxes.size());
            fw::PumpingWait late;
            EXPECT_TRUE(late.IsGivenUp());
        }
        dispatchPosted();
        EXPECT_TRUE(closed.empty());   // one wait is still under way
        EXPECT_TRUE(main.m_hWnd && owner.m_hWnd && other.m_hWnd);
    }
    dispatchPosted();
    // The main window's close comes last: it would take the others with it.
    EXPECT_EQ((std::vector<std::string>{"other", "owner", "main"}), closed);
    EXPECT_FALSE(fw::IsProgramClosing());
}

// A kept close that the last wait's end has posted still counts until its window has it: the
// code that returns from the wait says nothing more for that window, and puts up no box once the
// program's own close is on its way.
TEST_F(WaitFixture, AKeptCloseCountsUntilItsWindowHasIt) {
    const HWND ownerWindow = owner.m_hWnd, mainWindow = main.m_hWnd;
    {
        fw::WaitOwner mine(ownerWindow);
        fw::PumpingWait wait;
        owner.SendMessage(WM_CLOSE);
        main.SendMessage(WM_CLOSE);
    }
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(fw::IsCloseKept(ownerWindow));
    EXPECT_FALSE(fw::IsCloseKept(other.m_hWnd));
    EXPECT_TRUE(fw::IsProgramClosing());
    EXPECT_EQ(IDCANCEL, AfxMessageBox("not shown", MB_RETRYCANCEL));
    EXPECT_TRUE(boxes.empty());
    {
        fw::PumpingWait late;
        EXPECT_TRUE(late.IsGivenUp());
    }

    dispatchPosted();
    EXPECT_EQ((std::vector<std::string>{"owner", "main"}), closed);
    EXPECT_FALSE(fw::IsCloseKept(ownerWindow));
    EXPECT_FALSE(fw::IsCloseKept(mainWindow));
    EXPECT_FALSE(fw::IsProgramClosing());
}

// A window whose handler of WM_APP waits (a pumping wait or a modal state) and meanwhile does
// what the test asks.
class WaitingWnd : public ClosingWnd {
public:
    using ClosingWnd::ClosingWnd;
    std::function<void()> during;
    bool modal = false;
    HWND owner = nullptr;   // the window the wait works for, when any
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_APP) return ClosingWnd::WindowProc(message, wParam, lParam);
        if (modal) {
            fw::ModalScope scope;
            during();
        } else {
            fw::WaitOwner mine(owner);
            fw::PumpingWait wait;
            m_pWait = &wait;
            during();
            m_pWait = nullptr;
        }
        return 0;
    }
    bool waitGivenUp() const { return m_pWait && m_pWait->IsGivenUp(); }
private:
    const fw::PumpingWait* m_pWait = nullptr;
};

// A close that comes while a wait runs in a window's handler is kept only when it would destroy
// what the wait still uses: that window (so also the window that owns it), the window a pumping
// wait works for, and the program's main window. Any other window closes at once, the children
// and owned windows of the one whose handler waits among them.
TEST_F(WaitFixture, ACloseDuringAWaitInAHandlerIsKeptOnlyForWhatTheWaitStillUses) {
    for (bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "modal state" : "pumping wait");
        closed.clear();
        WaitingWnd user{closed, "user"};
        ClosingWnd host{closed, "host"}, child{closed, "child"}, owned{closed, "owned"}, childOfOther{closed, "child of other"};
        const char* cls = AfxRegisterWndClass(0);
        ASSERT_TRUE(host.CreateEx(0, cls, "host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
        ASSERT_TRUE(user.CreateEx(0, cls, "user", WS_POPUP, 0, 0, 100, 100, host.m_hWnd, nullptr));
        ASSERT_TRUE(child.CreateEx(0, cls, "child", WS_CHILD, 0, 0, 10, 10, user.m_hWnd, nullptr));
        ASSERT_TRUE(owned.CreateEx(0, cls, "owned", WS_POPUP, 0, 0, 10, 10, user.m_hWnd, nullptr));
        ASSERT_TRUE(childOfOther.CreateEx(0, cls, "c", WS_CHILD, 0, 0, 10, 10, other.m_hWnd, nullptr));
        user.modal = modal;
        user.owner = owner.m_hWnd;
        // A modal state works for no window of its own: the owner named goes at once there.
        const struct {
            ClosingWnd* window;
            bool kept;
        } cases[] = {
            {&childOfOther, false}, {&other, false}, {&child, false}, {&owned, false},
            {&owner, !modal},       {&user, true},   {&host, true},   {&main, true},
        };
        std::vector<std::string> atOnce, later;
        for (const auto& c : cases) (c.kept ? later : atOnce).push_back(c.window->m_name);
        std::vector<std::string> closedInTheWait;
        user.during = [&] {
            for (const auto& c : cases) {
                c.window->SendMessage(WM_CLOSE);
                EXPECT_EQ(c.kept, c.window->m_hWnd != nullptr) << c.window->m_name;
                EXPECT_EQ(c.kept, fw::IsCloseKept(c.window->m_hWnd)) << c.window->m_name;
                if (c.window == &owner && !modal) {
                    EXPECT_TRUE(user.waitGivenUp());
                }
            }
            closedInTheWait = closed;
        };
        user.SendMessage(WM_APP);
        EXPECT_EQ(atOnce, closedInTheWait);
        dispatchPosted();
        std::vector<std::string> all = atOnce;
        all.insert(all.end(), later.begin(), later.end());
        EXPECT_EQ(all, closed);
        for (ClosingWnd* w : {&main, &owner, &other}) {
            if (!w->m_hWnd) {
                ASSERT_TRUE(w->CreateEx(0, cls, "wait test", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
            }
        }
        theApp.m_pMainWnd = &main;
    }
}

// A close kept for a wait nested in another goes once that wait has ended, while the outer one,
// which does not use the window, is still under way.
TEST_F(WaitFixture, ACloseKeptForAnInnerWaitGoesWhenThatWaitEnds) {
    closed.clear();
    WaitingWnd outer{closed, "outer"}, inner{closed, "inner"};
    const char* cls = AfxRegisterWndClass(0);
    ASSERT_TRUE(outer.CreateEx(0, cls, "outer", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(inner.CreateEx(0, cls, "inner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    std::vector<std::string> afterInner;
    inner.during = [&] {
        inner.SendMessage(WM_CLOSE);
        EXPECT_TRUE(fw::IsCloseKept(inner.m_hWnd));
    };
    outer.during = [&] {
        inner.SendMessage(WM_APP);
        dispatchPosted();
        afterInner = closed;
    };
    outer.SendMessage(WM_APP);
    EXPECT_EQ(std::vector<std::string>{"inner"}, afterInner);
    EXPECT_TRUE(outer.m_hWnd != nullptr);
}

// A pumping wait answers what other threads send to the thread's windows at once, and keeps a
// quit for the loop further down.
TEST_F(WaitFixture, APumpingWaitAnswersSentMessagesAtOnceAndLeavesTheQuitForTheLoopBelow) {
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD answeredIn = 0;
    LRESULT sent = 0;
    HWND target = other.m_hWnd;
    std::thread sender([&] {
        Sleep(300);
        DWORD start = GetTickCount();
        DWORD_PTR result = 0;
        sent = SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result);
        answeredIn = GetTickCount() - start;
        Sleep(300);
        SetEvent(done);
    });
    {
        fw::PumpingWait wait;
        PostQuitMessage(5);
        MSG msg;
        while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0)
            if (wait.Next(msg, 1, &done)) fw::PumpingWait::Dispatch(msg);
        EXPECT_TRUE(wait.QuitArrived());
    }
    sender.join();
    CloseHandle(done);
    EXPECT_NE(0, sent);
    EXPECT_LT(answeredIn, 300u);
    MSG quit;
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(5u, quit.wParam);
}

} // namespace
