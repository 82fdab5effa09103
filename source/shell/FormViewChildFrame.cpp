/*
 * Frames a form view that cannot be closed from its system menu, keeps a minimum tracking size in
 * dialog units, and stretches or moves the twenty listed controls as the frame is resized.
 * RecordLayout must run on the form first. It stores each control's rectangle and the form's size,
 * and OnSize then offsets those rectangles by the difference between the new client size and that
 * size. The window's placement is read from the registry when the frame is shown and written back
 * when it is destroyed.
 */
#include "FormViewChildFrame.h"
#include "TessarinApp.h"

IMPLEMENT_DYNCREATE(CFormViewChildFrame, CMDIChildWnd)

CFormViewChildFrame::Anchor CFormViewChildFrame::s_anchors[20] = {
    {1022, Stretch, Move, {}}, {1045, Move, Move, {}},    {1023, Stretch, Move, {}}, {1047, Move, Move, {}},
    {1043, Fixed, Move, {}},   {1024, Stretch, Move, {}}, {1025, Stretch, Move, {}}, {1048, Move, Move, {}},
    {1049, Move, Move, {}},    {1055, Stretch, Stretch, {}}, {1044, Fixed, Move, {}}, {1046, Fixed, Move, {}},
    {1052, Move, Move, {}},    {1050, Move, Move, {}},    {1051, Move, Move, {}},    {1123, Stretch, Move, {}},
    {1042, Fixed, Move, {}},   {1034, Move, Move, {}},    {1035, Move, Move, {}},    {1040, Stretch, Move, {}},
};
// Counts every WM_SIZE received by any frame of this class.
int CFormViewChildFrame::s_nSizeEvents = 0;
// Shared by all frames; it stays zero until RecordLayout runs, and OnSize lays nothing out until
// then.
SIZE CFormViewChildFrame::s_layoutSize = {0, 0};

BEGIN_MESSAGE_MAP(CFormViewChildFrame, CMDIChildWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

int CFormViewChildFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIChildWnd::OnCreate(lpcs) == -1) return -1;
    ::EnableMenuItem(GetSystemMenu(FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    return 0;
}

void CFormViewChildFrame::OnSysCommand(UINT nID, LPARAM lParam) {
    // The close command is refused as well as greyed, so a close sent as a system command does
    // nothing either; the mask drops the low four bits, which the system uses.
    if ((nID & 0xFFF0) == SC_CLOSE) return;   // the browser stays open for the program's lifetime
    CMDIChildWnd::OnSysCommand(nID, lParam);
}

void CFormViewChildFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    CMDIChildWnd::OnGetMinMaxInfo(lpMMI);
    // The minimum is measured in dialog base units: with base units of 8 by 16 pixels the frame
    // shrinks no smaller than 560 by 432 pixels.
    LONG units = ::GetDialogBaseUnits();
    lpMMI->ptMinTrackSize.x = 70 * LOWORD(units);
    lpMMI->ptMinTrackSize.y = 27 * HIWORD(units);
}

void CFormViewChildFrame::RecordLayout(CWnd* pForm) {
    for (Anchor& a : s_anchors) {
        // A control missing from the form records an empty rectangle.
        HWND hCtrl = ::GetDlgItem(pForm->m_hWnd, a.nID);
        RECT r{0, 0, 0, 0};
        if (hCtrl) {
            ::GetWindowRect(hCtrl, &r);
            pForm->ScreenToClient(&r);
        }
        a.rect = r;
    }
    // The rectangles belong to the form's own size: the template's, whatever size the window
    // has by now.
    SIZE size{0, 0};
    // A form view's total size is its template's size, even if the client area has already
    // changed; other windows, or a size that is not positive, fall back to the client area.
    if (CFormView* pFormView = DYNAMIC_DOWNCAST(CFormView, pForm)) size = pFormView->GetTotalSize();
    if (size.cx <= 0 || size.cy <= 0) {
        RECT rc;
        pForm->GetClientRect(&rc);
        size = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    s_layoutSize = size;
}

void CFormViewChildFrame::OnSize(UINT nType, int cx, int cy) {
    ++s_nSizeEvents;
    // Controls move by the difference between the frame's client and the size their places were
    // recorded in, so that every row and button stays inside the window at any size.
    if (s_layoutSize.cx > 0) {
        // Each frame takes the shared recorded size as its own base on every size event.
        m_nBaseWidth = s_layoutSize.cx;
        m_nBaseHeight = s_layoutSize.cy;
    }
    CView* pView = GetActiveView();
    // Minimized frames are skipped, because their tiny client size would push every control out of
    // place.
    if (pView && s_layoutSize.cx > 0 && nType != SIZE_MINIMIZED) {
        // For example, a recorded 600 by 400 and a new client of 800 by 500 give dx 200 and dy
        // 100: a Stretch control widens by 200, a Move control shifts right by 200, and a Fixed
        // one keeps its place on that axis.
        int dx = cx - m_nBaseWidth, dy = cy - m_nBaseHeight;
        for (const Anchor& a : s_anchors) {
            HWND hCtrl = ::GetDlgItem(pView->m_hWnd, a.nID);
            if (!hCtrl) continue;
            // Each resize starts from the recorded rectangle, not the control's present place, so
            // repeated resizes do not add up.
            RECT r = a.rect;
            if (a.horizontal == Move) r.left += dx;
            if (a.horizontal != Fixed) r.right += dx;
            if (a.vertical == Move) r.top += dy;
            if (a.vertical != Fixed) r.bottom += dy;
            ::MoveWindow(hCtrl, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
    }
    CMDIChildWnd::OnSize(nType, cx, cy);
}

void CFormViewChildFrame::ActivateFrame(int nCmdShow) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(&wp);
    CTessarinApp* pApp = GetTessarinApp();
    pApp->SetKey(HKEY_CURRENT_USER);
    // The default is maximized; a stored minimized state becomes a normal window, so the frame
    // never opens minimized.
    int showCmd = (int)pApp->GetProfileIntA("WindowState", "BFShowCmd", SW_SHOWMAXIMIZED);
    if (showCmd == SW_SHOWMINIMIZED) showCmd = SW_SHOWNORMAL;
    wp.showCmd = (UINT)showCmd;
    if (showCmd == SW_SHOWMAXIMIZED) wp.flags |= WPF_RESTORETOMAXIMIZED;
    // Each edge falls back to the current placement when the registry holds no value for it.
    wp.rcNormalPosition.top = (LONG)pApp->GetProfileIntA("WindowState", "BFTop", wp.rcNormalPosition.top);
    wp.rcNormalPosition.bottom = (LONG)pApp->GetProfileIntA("WindowState", "BFBottom", wp.rcNormalPosition.bottom);
    wp.rcNormalPosition.left = (LONG)pApp->GetProfileIntA("WindowState", "BFLeft", wp.rcNormalPosition.left);
    wp.rcNormalPosition.right = (LONG)pApp->GetProfileIntA("WindowState", "BFRight", wp.rcNormalPosition.right);
    SetWindowPlacement(&wp);
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

BOOL CFormViewChildFrame::DestroyWindow() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // Placement is saved only when it could be read; a minimized frame is stored as shown normal,
    // just as ActivateFrame would treat it.
    if (GetWindowPlacement(&wp)) {
        CTessarinApp* pApp = GetTessarinApp();
        pApp->SetKey(HKEY_CURRENT_USER);
        pApp->WriteProfileInt("WindowState", "BFShowCmd", wp.showCmd == SW_SHOWMINIMIZED ? SW_SHOWNORMAL : (int)wp.showCmd);
        pApp->WriteProfileInt("WindowState", "BFTop", wp.rcNormalPosition.top);
        pApp->WriteProfileInt("WindowState", "BFBottom", wp.rcNormalPosition.bottom);
        pApp->WriteProfileInt("WindowState", "BFLeft", wp.rcNormalPosition.left);
        pApp->WriteProfileInt("WindowState", "BFRight", wp.rcNormalPosition.right);
    }
    return CMDIChildWnd::DestroyWindow();
}
