/*
 * Sizes and shows each document frame by the preferences' window size setting, gives it a status
 * bar with a single pane, and closes the frame when it goes from visible to hidden while
 * m_bCloseWhenHidden is set.
 */
#include "ChildFrm.h"
#include "TessarinApp.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_CREATE()
    ON_WM_STYLECHANGED()
    ON_UPDATE_COMMAND_UI(ID_SEPARATOR, OnUpdateStatusPane)
END_MESSAGE_MAP()

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    // Setting 2 takes the width and height from the preferences; any other setting leaves the
    // creation size to the base class.
    if (prefs.m_nWindowSize == 2) {
        cs.cx = prefs.m_nWidth;
        cs.cy = prefs.m_nHeight;
    }
    return CMDIChildWnd::PreCreateWindow(cs);
}

void CChildFrame::ActivateFrame(int nCmdShow) {
    // Setting 1 overrides whatever show command the caller passed, so the frame then always opens
    // maximized.
    if (GetTessarinApp()->m_prefs.m_nWindowSize == 1) nCmdShow = SW_SHOWMAXIMIZED;
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

int CChildFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIChildWnd::OnCreate(lpcs) == -1) return -1;
    static const UINT indicators[] = {ID_SEPARATOR};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, 1))
        return -1;
    return 0;
}

void CChildFrame::OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct) {
    CMDIChildWnd::OnStyleChanged(nStyleType, lpStyleStruct);
    // Only a window style change from visible to hidden counts; a frame that was already hidden,
    // or a change of the extended style, does not close it.
    if (nStyleType == GWL_STYLE && (lpStyleStruct->styleOld & WS_VISIBLE) && !(lpStyleStruct->styleNew & WS_VISIBLE) &&
        m_bCloseWhenHidden)
        SendMessage(WM_CLOSE);
}

// Enables the status bar's only pane on every update pass.
void CChildFrame::OnUpdateStatusPane(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
