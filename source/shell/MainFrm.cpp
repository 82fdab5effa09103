/*
 * Builds the main frame's tool bar and status bar and refuses to close while the browser view is
 * searching. It forwards viewer processes, announced by a registered message, to the application.
 * It owns the single modeless search-occurrences window and saves the window's placement for the
 * user when the frame is destroyed.
 */
#include "MainFrm.h"
#include "SearchOccurrencesDlg.h"
#include "SplashWindow.h"
#include "TessBrowserView.h"
#include "TessMiniDocFrameWnd.h"
#include "TessarinApp.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

namespace {
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
// Obtained during static initialisation, so the message map below can match it.
const UINT s_killMessage = TessarinKillMessage();
} // namespace

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_TOGGLE_MINIMIZE, OnToggleMinimize)
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(s_killMessage, OnKillViewer)
    ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
    ON_COMMAND(ID_HELP_CONTENTS, OnHelpIndex)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CMDIFrameWnd::PreCreateWindow(cs); }

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    return CMDIFrameWnd::OnCreateClient(lpcs, pContext);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    // Returning -1 stops the frame's creation when either bar cannot be made.
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
        return -1;
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    // Set before docking, so a tool bar that is dragged off floats in a CTessMiniDocFrameWnd.
    m_pFloatingFrameClass = RUNTIME_CLASS(CTessMiniDocFrameWnd);
    DockControlBar(&m_wndToolBar);
    // Shown last, once the frame and its bars exist.
    CSplashWindow::ShowSplashScreen(this);
    return 0;
}

void CMainFrame::OnToggleMinimize() { ShowWindow(IsIconic() ? SW_RESTORE : SW_MINIMIZE); }

void CMainFrame::OnClose() {
    CTessarinApp* pApp = GetTessarinApp();
    CTessBrowserView* pView = DYNAMIC_DOWNCAST(CTessBrowserView, pApp ? pApp->GetBrowserView() : nullptr);
    // Closing is refused outright while the browser view reports a search running.
    if (pView && pView->m_bBusy) {
        AfxMessageBox("Cannot quit Tessarin... Search is in progress.", MB_ICONINFORMATION);
        return;
    }
    // A close that arrives while a box, a dialog or a request is awaited further down the
    // stack is kept (the frame's close) and the requests give up: the code that waits still
    // works with this window's views and documents, and the program ends once it has unwound.
    CMDIFrameWnd::OnClose();
}

LRESULT CMainFrame::OnKillViewer(WPARAM wParam, LPARAM) {
    // wParam carries the value handed to AddViewerProcess; the message always returns 0.
    if (CTessarinApp* pApp = GetTessarinApp()) pApp->AddViewerProcess((DWORD)wParam);
    return 0;
}

void CMainFrame::ShowSearchOccurrences(const DocumentRecord* pRecord, const CString& query) {
    if (!pRecord) return;
    if (!m_pOccurrences) {
        // The window is owned only after Create succeeds. A failure deletes it and leaves
        // m_pOccurrences null, so the next call tries again.
        auto dlg = std::make_unique<CSearchOccurrencesDlg>(nullptr, pRecord, query);
        if (!dlg->Create(IDD_OCCURRENCES, GetDesktopWindow())) return;
        m_pOccurrences = std::move(dlg);
    } else {
        // Later calls reuse the existing window with the new record and query.
        m_pOccurrences->Refresh(pRecord, query);
    }
    // Brought to the top and shown without changing its size or position.
    m_pOccurrences->SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CMainFrame::CloseSearchOccurrences() {
    if (!m_pOccurrences) return;
    // Taken out first: the window's own Cancel comes here while it is being destroyed.
    std::unique_ptr<CSearchOccurrencesDlg> pDlg = std::move(m_pOccurrences);
    // Its window may already have been destroyed.
    if (pDlg->m_hWnd) pDlg->DestroyWindow();
}

BOOL CMainFrame::DestroyWindow() {
    // Closed before the frame goes, so the dialog is not left behind.
    CloseSearchOccurrences();
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // When the placement cannot be read, nothing is written and the stored values stay.
    if (GetWindowPlacement(&wp)) {
        CTessarinApp* pApp = GetTessarinApp();
        pApp->SetKey(HKEY_CURRENT_USER);
        // A minimized window is stored as restored, so the next start does not open minimized.
        pApp->WriteProfileInt("WindowState", "WPshowCmd", wp.showCmd == SW_SHOWMINIMIZED ? SW_RESTORE : (int)wp.showCmd);
        pApp->WriteProfileInt("WindowState", "WPrcNormalPositiontop", wp.rcNormalPosition.top);
        pApp->WriteProfileInt("WindowState", "WPrcNormalPositionbottom", wp.rcNormalPosition.bottom);
        pApp->WriteProfileInt("WindowState", "WPrcNormalPositionleft", wp.rcNormalPosition.left);
        pApp->WriteProfileInt("WindowState", "WPrcNormalPositionright", wp.rcNormalPosition.right);
    }
    return CMDIFrameWnd::DestroyWindow();
}
