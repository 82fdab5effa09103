#include <gtest/gtest.h>
#include "CommandState.h"
#include "framework.h"
#include <string>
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

} // namespace
