// The progress dialog: its owner, its bar, its message pump and its Cancel button.
#include "ProgressDialog.h"
#include "ViewingSupport.h"
#include "resource.h"

namespace {

// Each test gets a freshly registered set of common controls, its own ViewingApp and a hidden
// owner window; the owner's enabled state is what most checks read.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ICC_WIN95_CLASSES registers the progress bar class, which the dialog's bar needs before
        // Create can succeed.
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        owner.Attach(CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED, 0, 0, 300, 200, nullptr,
                                     nullptr, nullptr, nullptr));
        ASSERT_TRUE(owner.m_hWnd);
    }
    // Detaching first leaves the CWnd member empty, so it holds no handle to a window that is
    // already destroyed.
    void TearDown() override { ::DestroyWindow(owner.Detach()); }
    // PM_NOREMOVE only peeks, so asking whether a message waits leaves it in the queue for the
    // dialog to pump later.
    static bool queued(HWND hWnd, UINT message) {
        MSG msg;
        return PeekMessageA(&msg, hWnd, message, message, PM_NOREMOVE) != 0;
    }
    ViewingApp app;
    CWnd owner;
};

TEST_F(ProgressTest, TheOwnerIsDisabledWhileItIsShownAndOnlyAnOwnerItDisabledIsEnabledAgain) {
    {
        CProgressDialog dialog;
        ASSERT_TRUE(dialog.Create(&owner));
        // Create disables the owner for as long as the dialog lives.
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(owner.m_hWnd, GetWindow(dialog, GW_OWNER));
        char caption[64];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ("Tessarin", caption);
        dialog.DestroyWindow();
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    {
        // Gone with its object, the window enables its owner as well.
        CProgressDialog dialog(IDS_COPY_CAPTION);
        ASSERT_TRUE(dialog.Create(&owner));
        char caption[64];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ("Copying Document", caption);
        EXPECT_FALSE(IsWindowEnabled(owner));
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    // An owner that was disabled already stays so; a dialog never created enables nothing.
    EnableWindow(owner, FALSE);
    {
        CProgressDialog dialog;
        ASSERT_TRUE(dialog.Create(&owner));
        // The owner was already disabled, so the dialog records that it disabled nothing and its
        // destructor leaves the owner as it was.
        EXPECT_EQ(0, dialog.m_bParentDisabled);
    }
    { CProgressDialog never; }
    EXPECT_FALSE(IsWindowEnabled(owner));
}

TEST_F(ProgressTest, CancelIsReportedOnceAndEnterDoesNotCloseTheWindow) {
    CProgressDialog dialog;
    ASSERT_TRUE(dialog.Create(&owner));
    // Sending Cancel twice still yields a single report, and IDOK is swallowed rather than closing
    // the window.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog));
    // The first check reports the cancel and clears it, so the second one sees nothing.
    EXPECT_TRUE(dialog.CheckCancelButton());
    EXPECT_FALSE(dialog.CheckCancelButton());
    // A click that waits in the queue is seen by the next look.
    PostMessageA(GetDlgItem(dialog, IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(GetDlgItem(dialog, IDCANCEL), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // CheckCancelButton pumps the queue, so the posted down and up reach the button and count as a
    // click.
    EXPECT_TRUE(dialog.CheckCancelButton());
    EXPECT_FALSE(dialog.CheckCancelButton());
}

TEST_F(ProgressTest, OnlyMovingTheBarLetsWaitingMessagesThrough) {
    CProgressDialog dialog;
    ASSERT_TRUE(dialog.Create(&owner));
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    dialog.SetRange(0, 200);
    dialog.SetStep(20);
    // SetRange and SetStep do not pump messages, so the posted Cancel still waits and m_bCancel
    // stays 0.
    EXPECT_TRUE(queued(dialog, WM_COMMAND));
    EXPECT_EQ(0, dialog.m_bCancel);
    // SetPos returns the previous position (0) and pumps the waiting Cancel.
    EXPECT_EQ(0, dialog.SetPos(50));
    EXPECT_FALSE(queued(dialog, WM_COMMAND));
    EXPECT_EQ(1, dialog.m_bCancel);
    EXPECT_EQ(200, (int)SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
    // Each call returns the position before it: 50, then 50+30 = 80, then 80+20 = 100.
    EXPECT_EQ(50, dialog.OffsetPos(30));
    EXPECT_EQ(80, dialog.StepIt());
    EXPECT_EQ(100, (int)SendMessageA(bar, PBM_GETPOS, 0, 0));
    dialog.SetStatus("Copying a.pdf");
    char text[64];
    GetDlgItemTextA(dialog, IDC_PROGRESS_STATUS, text, sizeof text);
    EXPECT_STREQ("Copying a.pdf", text);
    // The bar keeps 16 bits of each bound.
    dialog.SetRange(0, 70000);
    // 70000 & 0xFFFF is 4464; the bar holds the truncated bound while m_nUpper keeps the full
    // value.
    EXPECT_EQ(70000 & 0xFFFF, (int)SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
    EXPECT_EQ(70000, dialog.m_nUpper);
}

TEST_F(ProgressTest, WithoutParentTheMainWindowIsTheOwner) {
    // Create(nullptr) falls back to the application's main window as owner.
    app.m_pMainWnd = &owner;
    {
        CProgressDialog dialog;
        ASSERT_TRUE(dialog.Create(nullptr));
        EXPECT_EQ(owner.m_hWnd, GetWindow(dialog, GW_OWNER));
        EXPECT_FALSE(IsWindowEnabled(owner));
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Cleared so the app holds no pointer to the owner after TearDown destroys it.
    app.m_pMainWnd = nullptr;
}

} // namespace
