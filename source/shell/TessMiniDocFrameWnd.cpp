/*
 * Provides the frame that the framework creates for a floating tool bar. Create makes it a
 * top-level popup owned by no window and placed above other windows. It removes the size,
 * minimize, maximize and restore commands from the system menu, relabels Close as Hide and appends
 * a checked always-on-top item, which OnSysCommand toggles together with the window's z-order.
 * While this frame exists, the main frame's tool bar uses the large bitmap, and OnDestroy switches
 * it back. OnGetText answers title requests from m_strTitle.
 */
#include "TessMiniDocFrameWnd.h"
#include "MainFrm.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CTessMiniDocFrameWnd, CMiniDockFrameWnd)

BEGIN_MESSAGE_MAP(CTessMiniDocFrameWnd, CMiniDockFrameWnd)
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_GETTEXT, OnGetText)
END_MESSAGE_MAP()

BOOL CTessMiniDocFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_4THICKFRAME | MFS_SYNCACTIVE | MFS_BLOCKSYSMENU | FWS_SNAPTOBARS;
    if (!(dwBarStyle & CBRS_SIZE_DYNAMIC)) style |= MFS_MOVEFRAME;
    m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParent);
    CString title;
    title.LoadString(IDR_MAINFRAME);
    int nl = title.Find('\n');
    // The resource string can hold several newline-separated parts; only the first is the caption,
    // so "A\nB" becomes "A".
    if (nl >= 0) title = title.Left(nl);
    RECT r{0, 0, 10, 10};
    // Owned by the desktop, not the main frame: it stays a top-level window of its own.
    if (!CMiniFrameWnd::CreateEx(0, nullptr, title, style, r, nullptr)) return FALSE;
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    HMENU hSysMenu = GetSystemMenu(FALSE);
    ::DeleteMenu(hSysMenu, SC_SIZE, MF_BYCOMMAND);
    ::DeleteMenu(hSysMenu, SC_MINIMIZE, MF_BYCOMMAND);
    ::DeleteMenu(hSysMenu, SC_MAXIMIZE, MF_BYCOMMAND);
    ::DeleteMenu(hSysMenu, SC_RESTORE, MF_BYCOMMAND);
    CString hide;
    // The command stays SC_CLOSE, so it still closes the bar; only its label changes. If the
    // string does not load, the standard Close item stays.
    if (hide.LoadString(AFX_IDS_HIDE)) {
        ::DeleteMenu(hSysMenu, SC_CLOSE, MF_BYCOMMAND);
        ::AppendMenuA(hSysMenu, MF_STRING, SC_CLOSE, hide);
    }
    CString onTop;
    if (onTop.LoadString(IDS_ALWAYS_ON_TOP)) {
        ::AppendMenuA(hSysMenu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(hSysMenu, MF_STRING | MF_CHECKED, IDM_ALWAYS_ON_TOP, onTop);
    }

    // A bar aligned left or right floats in a left-aligned dock bar; any other alignment uses a
    // top-aligned one.
    DWORD align = (dwBarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | align | (dwBarStyle & CBRS_FLOAT_MULTI), AFX_IDW_DOCKBAR_FLOAT)) {
        // Without its dock bar the frame has nothing to show, so it is destroyed rather than left
        // empty.
        DestroyWindow();
        return FALSE;
    }
    if (CMainFrame* pMain = DYNAMIC_DOWNCAST(CMainFrame, m_pDockSite)) {
        pMain->m_wndToolBar.LoadToolBar(IDR_TOOLBAR_LARGE);
        pMain->m_wndToolBar.SetSizes(SIZE{31, 29}, SIZE{24, 23});
    }
    return TRUE;
}

void CTessMiniDocFrameWnd::OnDestroy() {
    if (CMainFrame* pMain = DYNAMIC_DOWNCAST(CMainFrame, m_pDockSite)) {
        // The tool bar's window may already be gone at shutdown, so its bitmap is reloaded only
        // while it still exists.
        if (pMain->m_wndToolBar.m_hWnd) pMain->m_wndToolBar.LoadToolBar(IDR_MAINFRAME);
    }
    CMiniDockFrameWnd::OnDestroy();
}

void CTessMiniDocFrameWnd::OnSysCommand(UINT nID, LPARAM lParam) {
    if (nID == IDM_ALWAYS_ON_TOP) {
        HMENU hSysMenu = GetSystemMenu(FALSE);
        // The check mark is the only record of the state: a checked item means the window is
        // topmost now, so it is unchecked and the window is made no longer topmost.
        BOOL checked = (::GetMenuState(hSysMenu, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) != 0;
        ::CheckMenuItem(hSysMenu, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
        SetWindowPos(checked ? &wndNoTopMost : &wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    CMiniDockFrameWnd::OnSysCommand(nID, lParam);
}

LRESULT CTessMiniDocFrameWnd::OnGetText(WPARAM wParam, LPARAM lParam) {
    if (wParam == 0 || !lParam) return 0;
    // The copy is cut to wParam-1 characters plus the terminator, and the copied length is
    // returned; for example, wParam 5 and the title "Toolbar" give "Tool" and 4.
    lstrcpynA(reinterpret_cast<char*>(lParam), m_strTitle, (int)wParam);
    return lstrlenA(reinterpret_cast<char*>(lParam));
}
