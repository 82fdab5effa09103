/*
 * Implements frame windows that host views and control bars, MDI frame and child windows built on
 * the system's MDI client, the floating mini-frames that carry undocked bars, and the tool and
 * status bars. A frame keeps a list of its control bars. RecalcLayout stacks the visible docked
 * bars at the top or bottom of the client area and gives what is left to the child with ID
 * AFX_IDW_PANE_FIRST. Commands pass from OnCommand through OnCmdMsg to the active view, the
 * frame's own map and then the application, and an update-UI probe comes first so that disabled
 * menu and accelerator commands are dropped. At idle, bars are refreshed through CCmdUI subclasses
 * that drive toolbar buttons or status panes. A bar moves between docked and floating through
 * DockControlBar and FloatControlBar, which reparent it and create or destroy its
 * CMiniDockFrameWnd.
 */
#include "fwframe.h"
#include "fwdoc.h"
#include "fwapp.h"
#include "threadstate.h"
#include <vector>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)
IMPLEMENT_DYNAMIC(CDockBar, CWnd)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

const RECT CFrameWnd::rectDefault = {(LONG)CW_USEDEFAULT, (LONG)CW_USEDEFAULT, 0, 0};

namespace {

// The text before the first line break of a string-table entry (a command's prompt), or the
// text after it (its tool tip).
CString promptPart(UINT nID, bool tip) {
    // A zero ID or a missing string gives empty text. With no line break the whole string is the
    // prompt and there is no tip; "Open a file\nOpen" gives the prompt "Open a file" and the tip
    // "Open".
    CString s;
    if (!nID || !s.LoadString(nID)) return CString();
    int nl = s.Find('\n');
    if (nl < 0) return tip ? CString() : s;
    return tip ? s.Mid(nl + 1) : s.Left(nl);
}

// Update request used to test whether a menu or accelerator command is enabled.
class CTestCmdUI : public CCmdUI {
public:
    // Starts enabled, so a command whose update handler never calls Enable is still carried out.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    // Check and text are ignored here, because only the enabled state is being tested.
    void SetCheck(int) override {}
    void SetText(const char*) override {}
};

class CToolCmdUI : public CCmdUI {
public:
    // m_pOther is the toolbar and m_nID the button's command ID, both filled in by
    // CToolBar::OnUpdateCmdUI.
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        ::SendMessageA(m_pOther->m_hWnd, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    }
    // Any nonzero check value presses the button in; no third state is used.
    void SetCheck(int nCheck) override { ::SendMessageA(m_pOther->m_hWnd, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? TRUE : FALSE, 0)); }
    void SetText(const char*) override {}
};

class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        // Disabling blanks the indicator pane. Enabling restores nothing, so SetText or the next
        // update must supply the text.
        if (!bOn) static_cast<CStatusBar*>(m_pOther)->SetPaneText((int)m_nIndex, "");
    }
    void SetCheck(int) override {}
    void SetText(const char* lpszText) override { static_cast<CStatusBar*>(m_pOther)->SetPaneText((int)m_nIndex, lpszText); }
};

} // namespace

// ------------------------------------------------------------------ frames
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
// Bars docked here have their back pointer cleared. CControlBar's destructor calls
// RemoveControlBar on its dock site, so a bar destroyed later does not call into this deleted
// frame.
CFrameWnd::~CFrameWnd() {
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (pBar->m_pDockSite == this) pBar->m_pDockSite = nullptr;
    }
}

// A default window class is registered only when the caller gave none.
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

// One resource ID names the title string, icon, menu and accelerators. The title is only the
// prompt part of the string, the text before its first line break.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    m_strTitle = promptPart(nIDResource, false);
    HINSTANCE hIconInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), (const char*)RT_GROUP_ICON);
    HICON hIcon = ::LoadIconA(hIconInst, MAKEINTRESOURCEA(nIDResource));
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1), hIcon);
    if (!Create(cls, m_strTitle, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCEA(nIDResource), 0, pContext))
        return FALSE;
    HINSTANCE hAccInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), (const char*)RT_ACCELERATOR);
    m_hAccelTable = ::LoadAcceleratorsA(hAccInst, MAKEINTRESOURCEA(nIDResource));
    // With no creation context, descendants get WM_INITIALUPDATE here. With a context it is left
    // to the caller, for example through InitialUpdateFrame.
    if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CFrameWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, const char* lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
    HMENU hMenu = nullptr;
    if (lpszMenuName) {
        HINSTANCE hInst = AfxFindResourceHandle(lpszMenuName, (const char*)RT_MENU);
        hMenu = ::LoadMenuA(hInst, lpszMenuName);
    }
    m_strTitle = lpszWindowName;
    // A rectangle whose left is CW_USEDEFAULT, as rectDefault's is, lets the system choose both
    // position and size.
    int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    int x = rect.left, y = rect.top;
    if (rect.left == (LONG)CW_USEDEFAULT) { x = y = cx = cy = CW_USEDEFAULT; }
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy, pParentWnd->GetSafeHwnd(), hMenu, pContext)) {
        // The loaded menu is destroyed when creation fails so it does not leak. On success it is
        // kept as the default menu that MDISetMenu falls back to.
        if (hMenu) ::DestroyMenu(hMenu);
        return FALSE;
    }
    m_hMenuDefault = hMenu;
    return TRUE;
}

// MDI children receive their creation data wrapped in an MDICREATESTRUCT whose lParam holds the
// context (see CMDIChildWnd::LoadFrame). Other frames receive the context directly.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    CCreateContext* pContext;
    if (lpcs->dwExStyle & WS_EX_MDICHILD)
        pContext = reinterpret_cast<CCreateContext*>(reinterpret_cast<MDICREATESTRUCTA*>(lpcs->lpCreateParams)->lParam);
    else
        pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // Default creation runs first so that the window exists before the client view is made. A -1
    // from any step aborts creation.
    if (Default() == -1) return -1;
    if (!OnCreateClient(lpcs, pContext)) return -1;
    RecalcLayout();
    return 0;
}

// A view is created only when the context names a view class; otherwise the client area stays
// empty.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext && pContext->m_pNewViewClass) return CreateView(pContext) != nullptr;
    return TRUE;
}

// The view starts with an empty rectangle. The next RecalcLayout sizes it, but only if it has the
// ID AFX_IDW_PANE_FIRST.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CWnd* pView = static_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
    if (!pView) return nullptr;
    RECT r{0, 0, 0, 0};
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, nID, pContext)) return nullptr;
    return pView;
}

// When no view is active, the pane child becomes the active view without being notified, because
// OnActivateView is sent to it explicitly after the initial update below.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* pView = nullptr;
    if (!m_pViewActive) {
        CWnd* pWnd = FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST));
        pView = DYNAMIC_DOWNCAST(CView, pWnd);
        if (pView) SetActiveView(pView, FALSE);
    }
    if (bMakeVisible) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (pView) pView->OnActivateView(TRUE, pView, pView);
        // -1 lets ActivateFrame choose. The application's show command is used only for the first
        // main window, and only when it has no document.
        int nCmdShow = -1;
        if (CWinApp* app = AfxGetApp()) {
            if (app->m_pMainWnd == nullptr && pDoc == nullptr) nCmdShow = app->m_nCmdShow;
        }
        ActivateFrame(nCmdShow);
        if (pView) pView->SetFocus();
    }
    // The title is brought up to date only when a document was given.
    if (pDoc) OnUpdateFrameTitle(TRUE);
}

// -1 picks a show command: hidden means show normal, minimised means restore, and anything else
// means show.
void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) {
        if (!IsWindowVisible()) nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic()) nCmdShow = SW_RESTORE;
        else nCmdShow = SW_SHOW;
    }
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE) {
        BringWindowToTop();
    }
}

// Setting the view that is already active does nothing. With bNotify, the old view hears of its
// deactivation before the new view hears of its activation.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld) return;
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (pViewOld) pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
        if (pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
    }
}

CDocument* CFrameWnd::GetActiveDocument() {
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

// Frames without FWS_ADDTOTITLE keep whatever title they have.
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    CDocument* pDoc = bAddToTitle ? GetActiveDocument() : nullptr;
    UpdateFrameTitleForDocument(pDoc ? (const char*)pDoc->GetTitle() : nullptr);
}

// A frame title "Editor" and a document "a.txt" give "Editor - a.txt", and an empty frame title
// gives just "a.txt". The text is set only when it differs, so repeated idle updates leave the
// window alone.
void CFrameWnd::UpdateFrameTitleForDocument(const char* lpszDocName) {
    CString title = m_strTitle;
    if (lpszDocName && *lpszDocName) title = m_strTitle.IsEmpty() ? CString(lpszDocName) : m_strTitle + " - " + lpszDocName;
    CString old;
    GetWindowText(old);
    if (old != title) SetWindowText(title);
}

// Bars are placed in list order. Each bottom-aligned bar takes a strip from the bottom of rc and
// every other bar a strip from the top. A 400-high client with a 28-high top toolbar and a 22-high
// bottom status bar leaves rows 28 to 378 for the pane. Floating, hidden and uncreated bars take
// no space.
void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd) return;
    RECT rc;
    GetClientRect(&rc);
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (!pBar->m_hWnd || pBar->IsFloating() || !(pBar->GetStyle() & WS_VISIBLE)) continue;
        int h = pBar->CalcHeight();
        if (pBar->m_dwStyle & CBRS_ALIGN_BOTTOM) {
            pBar->MoveWindow(rc.left, rc.bottom - h, rc.right - rc.left, h);
            rc.bottom -= h;
        } else {
            pBar->MoveWindow(rc.left, rc.top, rc.right - rc.left, h);
            rc.top += h;
        }
        // The status bar recomputes its pane edges here, because its width may just have changed.
        if (CStatusBar* pStatus = DYNAMIC_DOWNCAST(CStatusBar, pBar)) pStatus->UpdateParts();
    }
    HWND hPane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    if (hPane) ::MoveWindow(hPane, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

// A minimised frame is not laid out again.
void CFrameWnd::OnSize(UINT nType, int, int) {
    Default();
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnClose() {
    // A close that arrives while code further down the stack waits (a box, a dialog, a request)
    // and still uses this frame is kept until the stack has unwound; the waits that work for
    // this frame give up meanwhile.
    if (fw::CloseWhenNotModal(m_hWnd)) return;
    // Closing the main frame asks to save every document first, and a refusal keeps everything
    // open.
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this) {
        if (!pApp->SaveAllModified()) return;
        pApp->CloseAllDocuments(FALSE);
        // Closing the documents may already have destroyed this frame. In that case m_hWnd is
        // cleared and there is nothing left to destroy.
        if (!m_hWnd) return;
        DestroyWindow();
        return;
    }
    // The document can veto closing this frame.
    CDocument* pDoc = GetActiveDocument();
    if (pDoc && !pDoc->CanCloseFrame(this)) return;
    if (pDoc && pDoc->m_bAutoDelete) {
        // The last frame of a document closes the document.
        int frames = 0;
        POSITION pos = pDoc->GetFirstViewPosition();
        while (pos) {
            CView* pView = pDoc->GetNextView(pos);
            if (pView->GetParentFrame() != this) ++frames;
        }
        if (frames == 0) {
            pDoc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // Bars floating in frames of their own come home to be destroyed with this frame.
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        // DockControlBar reparents the bar and destroys its mini-frame, so the bar is destroyed as
        // this frame's child rather than with its floating frame.
        if (pBar->IsFloating()) DockControlBar(pBar);
    }
    Default();
}

// Frames delete themselves once their window is gone, so any pointer to the frame is invalid after
// destruction.
void CFrameWnd::PostNcDestroy() { delete this; }

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // A handler reached from here (the view's, the document's) works in this frame.
    fw::HandlerScope routing(m_hWnd);
    // The active view is tried first, then this frame's own map, then the application. The first
    // handler that accepts the command ends the search.
    if (CView* pView = GetActiveView()) {
        if (pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    }
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    // lParam zero means the command came from a menu or an accelerator rather than from a control.
    if (!lParam) {
        // Menu or accelerator: a command its update handler disables is not carried out.
        if (nCode == 1) nCode = CN_COMMAND;
        CTestCmdUI state;
        state.m_nID = nID;
        // When no update handler answers, OnCmdMsg returns FALSE and the command is still carried
        // out.
        if (OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr) && !state.m_bEnabled) return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (pNMHDR->code == TTN_GETDISPINFOA || pNMHDR->code == TTN_GETDISPINFOW) {
        UINT_PTR id = pNMHDR->idFrom;
        UINT flags = pNMHDR->code == TTN_GETDISPINFOA ? reinterpret_cast<NMTTDISPINFOA*>(lParam)->uFlags
                                                       : reinterpret_cast<NMTTDISPINFOW*>(lParam)->uFlags;
        // With TTF_IDISHWND, idFrom holds the tool's window handle, so it is turned into that
        // control's ID.
        if (flags & TTF_IDISHWND) id = (UINT_PTR)::GetDlgCtrlID((HWND)id);
        // Only bars that ask for tool tips get them.
        BOOL wanted = FALSE;
        // One listed bar with CBRS_TOOLTIPS is enough for tips to be supplied.
        POSITION pos = m_listControlBars.GetHeadPosition();
        while (pos) {
            CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
            if (pBar->m_dwStyle & CBRS_TOOLTIPS) wanted = TRUE;
        }
        // The tip is the string-table text after the line break. If there is none, the tip is
        // empty.
        CString tip = wanted ? promptPart((UINT)id, true) : CString();
        if (pNMHDR->code == TTN_GETDISPINFOA) {
            auto* p = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // lstrcpynA cuts the tip to the fixed size of szText.
            lstrcpynA(p->szText, tip, sizeof p->szText);
            p->lpszText = p->szText;
        } else {
            // Wide requests get the text converted from the ANSI code page, with the buffer length
            // counted in characters.
            auto* p = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            ::MultiByteToWideChar(CP_ACP, 0, tip, -1, p->szText, sizeof p->szText / sizeof p->szText[0]);
            p->lpszText = p->szText;
        }
        *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void CFrameWnd::updateCmdUIOfMenu(HMENU hMenu) {
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; ++i) {
        UINT id = ::GetMenuItemID(hMenu, i);
        // Separators (ID 0), submenu entries (ID -1) and the child-window entries the MDI client
        // adds are skipped.
        if (id == 0 || id == (UINT)-1 || id >= AFX_IDM_FIRST_MDICHILD) continue;
        CCmdUI state;
        state.m_nID = id;
        state.m_nIndex = (UINT)i;
        state.m_nIndexMax = (UINT)n;
        state.m_pMenu = hMenu;
        state.DoUpdate(this, m_bAutoMenuEnable);
    }
}

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_INITMENUPOPUP:
        // A set high word in lParam marks the system menu, which is left alone.
        if (!HIWORD(lParam)) updateCmdUIOfMenu(reinterpret_cast<HMENU>(wParam));
        break;
    case WM_MENUSELECT: {
        UINT flags = HIWORD(wParam);
        // Flags of 0xFFFF with no menu handle mean the menu closed, so the idle message returns. A
        // command item shows its prompt, and popups and separators clear the pane.
        if (flags == 0xFFFF && !lParam) SetMessageText(AFX_IDS_IDLEMESSAGE);
        else if (!(flags & (MF_POPUP | MF_SEPARATOR)) && LOWORD(wParam)) SetMessageText(LOWORD(wParam));
        else SetMessageText("");
        break;
    }
    case WM_EXITMENULOOP:
        SetMessageText(AFX_IDS_IDLEMESSAGE);
        break;
    // A nonzero wParam is a string ID; otherwise lParam, if set, points to the text itself.
    case WM_SETMESSAGESTRING:
        if (wParam) SetMessageText((UINT)wParam);
        else if (lParam) SetMessageText(reinterpret_cast<const char*>(lParam));
        *pResult = 0;
        return TRUE;
    // wParam is passed on as each visible bar's disable-if-no-handler flag. The frame title is
    // refreshed as well.
    case WM_IDLEUPDATECMDUI: {
        POSITION pos = m_listControlBars.GetHeadPosition();
        while (pos) {
            CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
            if (pBar->m_hWnd && (pBar->GetStyle() & WS_VISIBLE)) pBar->OnUpdateCmdUI(this, (BOOL)wParam);
        }
        OnUpdateFrameTitle(TRUE);
        *pResult = 0;
        return TRUE;
    }
    // Focus given to the frame is passed on to the active view after default handling.
    case WM_SETFOCUS:
        *pResult = Default();
        if (m_pViewActive && m_pViewActive->m_hWnd) ::SetFocus(m_pViewActive->m_hWnd);
        return TRUE;
    default:
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// Only frames without WS_CHILD translate accelerators here. TRUE means the key became a command
// and must not be dispatched.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && !(GetStyle() & WS_CHILD)) {
        HACCEL hAccel = GetDefaultAccelerator();
        if (hAccel && ::TranslateAcceleratorA(m_hWnd, hAccel, pMsg)) return TRUE;
    }
    return FALSE;
}

// The menu item's ID is also the bar's control ID. A listed bar is preferred, then any child with
// that ID that is a control bar. With neither, routing continues so another handler can answer.
void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CWnd* pBar = FromHandlePermanent(::GetDlgItem(m_hWnd, (int)pCmdUI->m_nID));
    CControlBar* pControl = nullptr;
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* p = (CControlBar*)m_listControlBars.GetNext(pos);
        if (p->m_hWnd && (UINT)::GetDlgCtrlID(p->m_hWnd) == pCmdUI->m_nID) pControl = p;
    }
    if (!pControl && pBar) pControl = DYNAMIC_DOWNCAST(CControlBar, pBar);
    if (!pControl) {
        pCmdUI->ContinueRouting();
        return;
    }
    // A floating bar counts as visible when its mini-frame is, because hiding a floating bar hides
    // the mini-frame.
    BOOL visible = pControl->IsFloating() ? pControl->m_pFloatFrame->IsWindowVisible() : (pControl->GetStyle() & WS_VISIBLE) != 0;
    pCmdUI->SetCheck(visible);
}

// Toggles the first listed bar whose control ID matches. An ID with no such bar does nothing.
void CFrameWnd::OnBarCheck(UINT nID) {
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* p = (CControlBar*)m_listControlBars.GetNext(pos);
        if (p->m_hWnd && (UINT)::GetDlgCtrlID(p->m_hWnd) == nID) {
            BOOL visible = p->IsFloating() ? p->m_pFloatFrame->IsWindowVisible() : (p->GetStyle() & WS_VISIBLE) != 0;
            ShowControlBar(p, !visible);
            return;
        }
    }
}

void CFrameWnd::OnHelpFinder() {
    if (CWinApp* pApp = AfxGetApp()) pApp->WinHelp(0, HELP_FINDER);
}

void CFrameWnd::OnHelpIndex() {
    if (CWinApp* pApp = AfxGetApp()) pApp->WinHelp(0, HELP_INDEX);
}

// ------------------------------------------------------------------ bars in frames
void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    // A floating-frame class set earlier is kept; otherwise CMiniDockFrameWnd is used.
    m_dwDockStyle = dwDockStyle;
    if (!m_pFloatingFrameClass) m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
}

void CFrameWnd::AddControlBar(CControlBar* pBar) {
    // Adding the same bar twice keeps one entry.
    if (!m_listControlBars.Find(pBar)) m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    POSITION pos = m_listControlBars.Find(pBar);
    if (pos) m_listControlBars.RemoveAt(pos);
}

void CFrameWnd::GetDockingRect(RECT* pRect) const {
    // The band of the client area below the menu where docked bars sit, and a margin.
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    int band = 0;
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        // The last top-aligned bar in the list sets the band height.
        if (pBar->m_dwStyle & CBRS_ALIGN_TOP) band = pBar->CalcHeight();
    }
    // The band reaches 16 pixels below the bars and 24 above the client top. A 28-high toolbar
    // gives a target 68 pixels high, from -24 to 44 in client coordinates.
    rc.bottom = rc.top + band + 16;
    rc.top -= 24;
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    ::ClientToScreen(m_hWnd, &tl);
    ::ClientToScreen(m_hWnd, &br);
    *pRect = RECT{tl.x, tl.y, br.x, br.y};
}

// For a bar that is not floating, only the show and layout steps have any effect.
void CFrameWnd::DockControlBar(CControlBar* pBar) {
    pBar->m_pDockSite = this;
    AddControlBar(pBar);
    if (CMiniDockFrameWnd* pFloat = pBar->m_pFloatFrame) {
        // The bar is cut loose before its mini-frame is destroyed: the pointers are cleared and
        // the bar is reparented, so the mini-frame's teardown does not reach the bar.
        pBar->m_pFloatFrame = nullptr;
        pBar->m_dwStyle &= ~CBRS_FLOATING;
        ::SetParent(pBar->m_hWnd, m_hWnd);
        pFloat->m_pBar = nullptr;
        pFloat->DestroyWindow();
    }
    pBar->ShowWindow(SW_SHOWNA);
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, POINT point) {
    // A bar that is already floating is only moved.
    if (CMiniDockFrameWnd* pFloat = pBar->m_pFloatFrame) {
        pFloat->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    CRuntimeClass* pClass = m_pFloatingFrameClass ? m_pFloatingFrameClass : RUNTIME_CLASS(CMiniDockFrameWnd);
    auto* pFloat = static_cast<CMiniDockFrameWnd*>(pClass->CreateObject());
    if (!pFloat) return;
    pFloat->m_pDockSite = this;
    pFloat->m_pBar = pBar;
    // On failure the floating frame has destroyed (and deleted) itself.
    if (!pFloat->Create(this, pBar->m_dwStyle)) return;
    // The bar is reparented into the mini-frame's dock bar, and the frame is sized so that its
    // client area matches the bar's floating size.
    pBar->m_pFloatFrame = pFloat;
    pBar->m_dwStyle |= CBRS_FLOATING;
    ::SetParent(pBar->m_hWnd, pFloat->m_wndDockBar.m_hWnd);
    SIZE sz = pBar->CalcFloatingSize();
    pBar->MoveWindow(0, 0, sz.cx, sz.cy);
    pFloat->m_wndDockBar.MoveWindow(0, 0, sz.cx, sz.cy);
    RECT rc{0, 0, sz.cx, sz.cy};
    ::AdjustWindowRectEx(&rc, pFloat->GetStyle(), FALSE, pFloat->GetExStyle());
    ::SetWindowPos(pFloat->m_hWnd, nullptr, point.x, point.y, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    pBar->ShowWindow(SW_SHOWNA);
    RecalcLayout();
}

// Floating bars are shown or hidden through their mini-frame, and the layout is redone either way.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar->IsFloating()) pBar->m_pFloatFrame->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    else pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    RecalcLayout();
}

// The message bar is the status bar with ID AFX_IDW_STATUS_BAR. Without one, SetMessageText does
// nothing.
CWnd* CFrameWnd::GetMessageBar() {
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        CControlBar* pBar = (CControlBar*)m_listControlBars.GetNext(pos);
        if (pBar->IsKindOf(RUNTIME_CLASS(CStatusBar)) && pBar->m_hWnd && ::GetDlgCtrlID(pBar->m_hWnd) == AFX_IDW_STATUS_BAR)
            return pBar;
    }
    return nullptr;
}

// Pane 0 holds the message text.
void CFrameWnd::SetMessageText(const char* lpszText) {
    if (CStatusBar* pBar = static_cast<CStatusBar*>(GetMessageBar())) pBar->SetPaneText(0, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) {
    // The ID is recorded in m_nIDTracking before its prompt is shown.
    m_nIDTracking = nID;
    SetMessageText(promptPart(nID, false));
}

// ------------------------------------------------------------------ MDI frames
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
    ON_COMMAND(ID_WINDOW_ARRANGE, OnWindowArrange)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
    // Popups are scanned from the right. The first one that holds an item in the window-command
    // range tested below, or a child-window entry, is taken as the Window menu in which the MDI
    // client lists children.
    if (!hMenuBar) return nullptr;
    for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
        HMENU hPopup = ::GetSubMenu(hMenuBar, i);
        if (!hPopup) continue;
        int n = ::GetMenuItemCount(hPopup);
        for (int j = 0; j < n; ++j) {
            UINT id = ::GetMenuItemID(hPopup, j);
            if ((id >= ID_WINDOW_ARRANGE && id <= ID_WINDOW_TILE_HORZ + 2) || id >= AFX_IDM_FIRST_MDICHILD) return hPopup;
        }
    }
    return nullptr;
}

// The MDI client gets the ID AFX_IDW_PANE_FIRST, so RecalcLayout sizes it just like a view.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    CLIENTCREATESTRUCT ccs{};
    ccs.hWindowMenu = GetWindowMenuPopup(::GetMenu(m_hWnd));
    // Child windows get menu IDs from AFX_IDM_FIRST_MDICHILD upward; menu updates and OnCommand
    // skip those IDs.
    ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | MDIS_ALLCHILDSTYLES,
                                        0, 0, 0, 0, m_hWnd, (HMENU)(UINT_PTR)AFX_IDW_PANE_FIRST, AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient != nullptr;
}

// Unhandled messages go through DefFrameProc so that the MDI client sees them too.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) { CFrameWnd::RecalcLayout(bNotify); }

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    // A maximised child's title is shown by the system's frame handling itself.
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pChild = MDIGetActive(&bMaximized);
    // The document name is added only when the active child is not maximised.
    CDocument* pDoc = (bAddToTitle && pChild && !bMaximized) ? pChild->GetActiveDocument() : nullptr;
    UpdateFrameTitleForDocument(pDoc ? (const char*)pDoc->GetTitle() : nullptr);
}

// WM_MDIGETACTIVE fills max. A window not tied to a CMDIChildWnd object gives null.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (!m_hWndMDIClient) return nullptr;
    BOOL max = FALSE;
    HWND h = (HWND)::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&max);
    if (pbMaximized) *pbMaximized = max;
    return DYNAMIC_DOWNCAST(CMDIChildWnd, FromHandlePermanent(h));
}

// With no menu given, the frame's default menu comes back. With no Window popup given, it is
// looked up in the chosen menu.
void CMDIFrameWnd::MDISetMenu(HMENU hMenu, HMENU hWindowMenu) {
    if (!hMenu) hMenu = m_hMenuDefault;
    if (!hMenu || !m_hWndMDIClient) return;
    if (!hWindowMenu) hWindowMenu = GetWindowMenuPopup(hMenu);
    ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, (WPARAM)hMenu, (LPARAM)hWindowMenu);
    ::DrawMenuBar(m_hWnd);
}

// Without an active child, the frame itself is the active frame.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* pChild = MDIGetActive();
    return pChild ? static_cast<CFrameWnd*>(pChild) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* pChild = MDIGetActive();
    return pChild ? pChild->GetActiveDocument() : nullptr;
}

// The active child's command chain is tried first, then this frame's.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CMDIChildWnd* pChild = MDIGetActive()) {
        if (pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Window-menu entries for the children belong to the system's frame handling.
    if (!lParam && LOWORD(wParam) >= AFX_IDM_FIRST_MDICHILD) return FALSE;
    return CFrameWnd::OnCommand(wParam, lParam);
}

// Keys are tried in this order: MDI system keys for the active child, then the child's shared
// accelerators, then the frame's own.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        CMDIChildWnd* pChild = MDIGetActive();
        if (pChild && ::TranslateMDISysAccel(m_hWndMDIClient, pMsg)) return TRUE;
        if (pChild && pChild->m_hAccelShared && ::TranslateAcceleratorA(m_hWnd, pChild->m_hAccelShared, pMsg)) return TRUE;
        if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg)) return TRUE;
    }
    return FALSE;
}

void CMDIFrameWnd::OnWindowCascade() { ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::OnWindowTile() { ::SendMessageA(m_hWndMDIClient, WM_MDITILE, MDITILE_HORIZONTAL, 0); }
void CMDIFrameWnd::OnWindowArrange() { ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// ------------------------------------------------------------------ MDI children
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    // A child's parent is the MDI client, and the client's parent is the frame.
    HWND hClient = ::GetParent(m_hWnd);
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, FromHandlePermanent(hClient ? ::GetParent(hClient) : nullptr));
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CMDIFrameWnd* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd);
    if (!pFrame) pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    // The MDI frame is the given parent, or else the main window, and it must already have its
    // client.
    if (!pFrame || !pFrame->m_hWndMDIClient) return FALSE;
    if (pContext && pContext->m_pNewDocTemplate) {
        // The document template's shared menu and accelerators take precedence. The resource's own
        // accelerators load only when the template gave none.
        m_hMenuShared = pContext->m_pNewDocTemplate->m_hMenuShared;
        m_hAccelShared = pContext->m_pNewDocTemplate->m_hAccelTable;
    }
    HINSTANCE hIconInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), (const char*)RT_GROUP_ICON);
    HICON hIcon = ::LoadIconA(hIconInst, MAKEINTRESOURCEA(nIDResource));
    CREATESTRUCTA cs{};
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1), hIcon);
    cs.style = dwDefaultStyle | WS_CHILD;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    cs.hwndParent = pFrame->m_hWndMDIClient;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = pContext;
    // PostNcDestroy deletes this object on this path, so the caller must not use it after FALSE.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    MDICREATESTRUCTA mcs{};
    mcs.szClass = cs.lpszClass;
    mcs.szTitle = cs.lpszName ? cs.lpszName : "";
    mcs.hOwner = cs.hInstance;
    mcs.x = cs.x;
    mcs.y = cs.y;
    mcs.cx = cs.cx;
    mcs.cy = cs.cy;
    // Maximise and visible are removed, so the child is created hidden and shown later through
    // ActivateFrame.
    mcs.style = cs.style & ~(WS_MAXIMIZE | WS_VISIBLE);
    mcs.lParam = reinterpret_cast<LPARAM>(pContext);
    // The creation hook is in place only around WM_MDICREATE.
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::SendMessageA(pFrame->m_hWndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    AfxUnhookWindowCreate();
    if (!hWnd) return FALSE;
    HINSTANCE hAccInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), (const char*)RT_ACCELERATOR);
    if (!m_hAccelShared) m_hAccelShared = ::LoadAcceleratorsA(hAccInst, MAKEINTRESOURCEA(nIDResource));
    if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_MDIACTIVATE) {
        CMDIFrameWnd* pFrame = GetMDIFrame();
        // For WM_MDIACTIVATE, lParam is the child being activated, so a match means this child
        // gains activation.
        BOOL bActivate = reinterpret_cast<HWND>(lParam) == m_hWnd;
        if (pFrame) {
            // Activation puts up this child's menu. A null lParam means no child is being
            // activated, so the frame's default menu returns.
            if (bActivate) pFrame->MDISetMenu(m_hMenuShared, nullptr);
            else if (!lParam) pFrame->MDISetMenu(nullptr, nullptr);
        }
        if (m_pViewActive) m_pViewActive->OnActivateView(bActivate, bActivate ? m_pViewActive : nullptr, m_pViewActive);
        *pResult = Default();
        return TRUE;
    }
    return CFrameWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// Returns FALSE so that the MDI frame's PreTranslateMessage does all the key translation.
BOOL CMDIChildWnd::PreTranslateMessage(MSG*) { return FALSE; }

// The child is destroyed through its MDI client. Once no child is active, the default menu is
// restored. TRUE is returned whenever a window existed.
BOOL CMDIChildWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    CMDIFrameWnd* pFrame = GetMDIFrame();
    HWND hClient = ::GetParent(m_hWnd);
    ::SendMessageA(hClient, WM_MDIDESTROY, (WPARAM)m_hWnd, 0);
    if (pFrame && !pFrame->MDIGetActive()) pFrame->MDISetMenu(nullptr, nullptr);
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    // A hidden child opens maximised when the currently active child is maximised.
    if (nCmdShow == -1) {
        if (!IsWindowVisible()) {
            BOOL bMax = FALSE;
            CMDIFrameWnd* pFrame = GetMDIFrame();
            CMDIChildWnd* pActive = pFrame ? pFrame->MDIGetActive(&bMax) : nullptr;
            nCmdShow = (pActive && bMax) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        } else {
            nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
        }
    }
    ShowWindow(nCmdShow);
    MDIActivate();
    if (CMDIFrameWnd* pFrame = GetMDIFrame()) pFrame->MDISetMenu(m_hMenuShared, nullptr);
}

// Children show only the document title. With no document, or bAddToTitle FALSE, the text is
// unchanged.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    CDocument* pDoc = GetActiveDocument();
    if (!bAddToTitle || !pDoc) return;
    CString old;
    GetWindowText(old);
    if (old != pDoc->GetTitle()) SetWindowText(pDoc->GetTitle());
}

// ------------------------------------------------------------------ floating frames
BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT) {
    // The mini-frame bits are kept in m_dwMiniStyle and stripped from the style passed to the
    // system. Either thick-frame bit becomes WS_THICKFRAME.
    const DWORD miniBits = MFS_SYNCACTIVE | MFS_4THICKFRAME | MFS_THICKFRAME | MFS_MOVEFRAME | MFS_BLOCKSYSMENU | FWS_SNAPTOBARS;
    m_dwMiniStyle = dwStyle & miniBits;
    DWORD ws = dwStyle & ~miniBits;
    if (m_dwMiniStyle & (MFS_THICKFRAME | MFS_4THICKFRAME)) ws |= WS_THICKFRAME;
    if (!lpszClassName)
        lpszClassName = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    m_strTitle = lpszWindowName;
    int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    int x = rect.left, y = rect.top;
    // With the default rectangle the window starts at 0,0, 10 by 10 pixels; FloatControlBar sizes
    // it afterwards.
    if (rect.left == (LONG)CW_USEDEFAULT) { x = y = 0; cx = cy = 10; }
    return CWnd::CreateEx(dwExStyle | WS_EX_TOOLWINDOW, lpszClassName, lpszWindowName, ws, x, y, cx, cy,
                          pParentWnd->GetSafeHwnd(), nullptr);
}

BOOL CMiniFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return CFrameWnd::OnWndMsg(message, wParam, lParam, pResult);
}

void CMiniFrameWnd::PostNcDestroy() { delete this; }

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // Only the bar style bits are kept.
    m_dwStyle = dwStyle & CBRS_ALL;
    const char* cls = AfxRegisterWndClass(0, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_BTNFACE + 1));
    return CWnd::CreateEx(0, cls, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, pParentWnd->GetSafeHwnd(),
                          (HMENU)(UINT_PTR)nID);
}

BOOL CDockBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Commands of a floating bar go to the frame it belongs to.
    CMiniDockFrameWnd* pFloat = DYNAMIC_DOWNCAST(CMiniDockFrameWnd, GetParent());
    if (!pFloat || !pFloat->m_pDockSite) return FALSE;
    // SendMessage runs the command in the frame before this returns, and TRUE marks it handled.
    pFloat->m_pDockSite->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
    RECT r{0, 0, 10, 10};
    if (!CMiniFrameWnd::CreateEx(0, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_MOVEFRAME | MFS_4THICKFRAME |
                                              MFS_SYNCACTIVE | MFS_BLOCKSYSMENU | FWS_SNAPTOBARS,
                                 r, pParent))
        return FALSE;
    // Left- or right-aligned bars get a left-aligned dock bar; any other bar gets a top-aligned
    // one.
    DWORD align = (dwBarStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | align | (dwBarStyle & CBRS_FLOAT_MULTI), AFX_IDW_DOCKBAR_FLOAT)) {
        // If the dock bar fails, the frame window is destroyed and its PostNcDestroy deletes the
        // object.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CMiniDockFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_NCLBUTTONDBLCLK:
        // Double-clicking the caption docks the bar back.
        if (wParam == HTCAPTION && m_pDockSite && m_pBar) {
            m_pDockSite->DockControlBar(m_pBar);
            *pResult = 0;
            return TRUE;
        }
        break;
    case WM_EXITSIZEMOVE:
        if (m_pDockSite && m_pBar) {
            RECT mine, dock, both;
            GetWindowRect(&mine);
            m_pDockSite->GetDockingRect(&dock);
            // Dropping the frame over the docking band docks the bar; anywhere else it stays
            // floating.
            if (::IntersectRect(&both, &mine, &dock)) {
                m_pDockSite->DockControlBar(m_pBar);
                *pResult = 0;
                return TRUE;
            }
        }
        break;
    case WM_CLOSE:
        // Closing a floating bar hides it; the frame's bar command shows it again.
        if (m_pDockSite && m_pBar) {
            m_pDockSite->ShowControlBar(m_pBar, FALSE);
            *pResult = 0;
            return TRUE;
        }
        break;
    case WM_SIZE:
        if (m_wndDockBar.m_hWnd) {
            // The dock bar and the bar fill the new client size, whose width and height are in
            // lParam's low and high words.
            m_wndDockBar.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
            if (m_pBar && m_pBar->m_hWnd) m_pBar->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
        }
        break;
    default:
        break;
    }
    return CMiniFrameWnd::OnWndMsg(message, wParam, lParam, pResult);
}

// ------------------------------------------------------------------ control bars
CControlBar::~CControlBar() {
    // The mini-frame is told it no longer holds this bar before it is destroyed, and the dock site
    // drops the bar from its list, so neither keeps a pointer to this object.
    if (m_pFloatFrame) {
        m_pFloatFrame->m_pBar = nullptr;
        if (m_pFloatFrame->m_hWnd) m_pFloatFrame->DestroyWindow();
    }
    if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
}

// The default floating size is the bar's current window size; CToolBar computes its own.
SIZE CControlBar::CalcFloatingSize() const {
    RECT r;
    GetWindowRect(&r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BOOL CControlBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, RECT{0, 0, 0, 0}, nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT, UINT nID) {
    // The toolbar's own placement is turned off (no parent alignment, no resizing) because the
    // frame's RecalcLayout places it.
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD ws = (dwStyle & (WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | WS_CHILD | CCS_NOPARENTALIGN |
               CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_TOOLTIPS | dwCtrlStyle;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, ws, 0, 0, 0, 0, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID))
        return FALSE;
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    // Only a frame parent becomes the dock site. Notifications go to the frame so that tool-tip
    // requests reach CFrameWnd::OnNotify.
    if (CFrameWnd* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd)) {
        m_pDockSite = pFrame;
        pFrame->AddControlBar(this);
        SetNotifyOwner(pFrame);
    }
    return TRUE;
}

CToolBar::~CToolBar() {
    if (m_hImageList) ImageList_Destroy(m_hImageList);
}

void CToolBar::SetNotifyOwner(CWnd* pOwner) {
    SetOwner(pOwner);
    SendMessage(TB_SETPARENT, (WPARAM)pOwner->GetSafeHwnd());
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), MAKEINTRESOURCEA(241));
    HRSRC hRsrc = ::FindResourceA(hInst, MAKEINTRESOURCEA(nIDResource), MAKEINTRESOURCEA(241));
    if (!hRsrc) return FALSE;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRsrc);
    const WORD* data = hGlobal ? static_cast<const WORD*>(::LockResource(hGlobal)) : nullptr;
    DWORD size = ::SizeofResource(hInst, hRsrc);
    // The resource is read as words: a version that must be 1, image width, image height, button
    // count, then one command ID per button.
    if (!data || size < 8 || data[0] != 1) return FALSE;
    int cx = data[1], cy = data[2], count = data[3];
    // The resource must hold the 8 header bytes plus 2 bytes for each of the count IDs.
    if (size < 8u + 2u * (DWORD)count) return FALSE;
    HINSTANCE hBmpInst = AfxFindResourceHandle(MAKEINTRESOURCEA(nIDResource), (const char*)RT_BITMAP);
    HBITMAP hbm = (HBITMAP)::LoadImageA(hBmpInst, MAKEINTRESOURCEA(nIDResource), IMAGE_BITMAP, 0, 0, 0);
    if (!hbm) return FALSE;
    HIMAGELIST hList = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 0);
    // Pixels of the light grey colour become transparent.
    ImageList_AddMasked(hList, hbm, RGB(192, 192, 192));
    ::DeleteObject(hbm);

    while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
    SendMessage(TB_SETIMAGELIST, 0, (LPARAM)hList);
    if (m_hImageList) ImageList_Destroy(m_hImageList);
    // The old image list is destroyed only after the toolbar has switched to the new one.
    m_hImageList = hList;
    m_sizeImage = SIZE{cx, cy};
    // Buttons are 7 pixels larger than their images in each direction; a 16 by 15 image gives a 23
    // by 22 button.
    m_sizeButton = SIZE{cx + 7, cy + 7};
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(m_sizeButton.cx, m_sizeButton.cy));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        b.idCommand = data[4 + i];
        // Separators take no image; for a separator, iBitmap holds its width.
        if (b.idCommand == ID_SEPARATOR) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 6;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            b.fsState = TBSTATE_ENABLED;
            // Only real buttons use images, so the n-th non-separator button shows image n.
            b.iBitmap = image++;
        }
        SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&b);
    }
    // A docked bar changes the frame's layout, because its height may have changed.
    if (m_pDockSite && !IsFloating()) m_pDockSite->RecalcLayout();
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

int CToolBar::GetCount() const { return (int)SendMessage(TB_BUTTONCOUNT); }

// An index with no button gives 0.
UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON b{};
    if (!SendMessage(TB_GETBUTTON, nIndex, (LPARAM)&b)) return 0;
    return (UINT)b.idCommand;
}

int CToolBar::CommandToIndex(UINT nIDFind) const { return (int)SendMessage(TB_COMMANDTOINDEX, nIDFind); }

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    // Updates are routed through the dock site when there is one. Separators are skipped.
    CFrameWnd* pFrame = m_pDockSite ? m_pDockSite : pTarget;
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (!SendMessage(TB_GETBUTTON, i, (LPARAM)&b) || (b.fsStyle & TBSTYLE_SEP)) continue;
        CToolCmdUI state;
        state.m_nID = (UINT)b.idCommand;
        state.m_nIndex = (UINT)i;
        state.m_nIndexMax = (UINT)n;
        state.m_pOther = this;
        state.DoUpdate(pFrame, bDisableIfNoHndler);
    }
}

int CToolBar::CalcHeight() const { return m_sizeButton.cy + 6; }

// The width is the right edge of the rightmost item, or one button when the bar is empty. Four
// pixels are added in each direction.
SIZE CToolBar::CalcFloatingSize() const {
    int width = 0;
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        RECT r;
        if (SendMessage(TB_GETITEMRECT, i, (LPARAM)&r)) width = r.right > width ? r.right : width;
    }
    if (width == 0) width = m_sizeButton.cx;
    return SIZE{width + 4, m_sizeButton.cy + 4};
}

BOOL CToolBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        int hit = (int)SendMessage(TB_HITTEST, 0, (LPARAM)&pt);
        // A press on no button (a negative hit index) starts a drag, but only for a docked bar
        // that has a dock site and a dock style.
        if (hit < 0 && !IsFloating() && m_pDockSite && (m_dwDockStyle & CBRS_ALIGN_ANY)) {
            // Dragging the bar by its background floats it.
            ::SetCapture(m_hWnd);
            m_bDragging = TRUE;
            *pResult = 0;
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONUP:
        if (m_bDragging) {
            m_bDragging = FALSE;
            ::ReleaseCapture();
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ClientToScreen(&pt);
            RECT dock;
            m_pDockSite->GetDockingRect(&dock);
            // A release outside the docking band floats the bar with its top-left at the cursor;
            // inside the band nothing changes.
            if (!::PtInRect(&dock, pt)) m_pDockSite->FloatControlBar(this, pt);
            *pResult = 0;
            return TRUE;
        }
        break;
    // Losing mouse capture cancels the drag.
    case WM_CAPTURECHANGED:
        m_bDragging = FALSE;
        break;
    case WM_MOUSEMOVE:
        // With CBRS_FLYBY, the status message follows the button under the mouse. TrackMouseEvent
        // asks for WM_MOUSELEAVE so the idle text can be restored.
        if (!m_bDragging && (m_dwStyle & CBRS_FLYBY)) {
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            int hit = (int)SendMessage(TB_HITTEST, 0, (LPARAM)&pt);
            UINT id = hit >= 0 ? GetItemID(hit) : 0;
            if (id != m_nFlyById) {
                m_nFlyById = id;
                if (m_pDockSite) m_pDockSite->SetMessageText(id ? id : (UINT)AFX_IDS_IDLEMESSAGE);
                TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, m_hWnd, 0};
                ::TrackMouseEvent(&tme);
            }
        }
        break;
    case WM_MOUSELEAVE:
        if (m_nFlyById && m_pDockSite) m_pDockSite->SetMessageText((UINT)AFX_IDS_IDLEMESSAGE);
        m_nFlyById = 0;
        break;
    default:
        break;
    }
    return CControlBar::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    m_dwStyle = dwStyle & CBRS_ALL;
    DWORD ws = (dwStyle & (WS_VISIBLE | WS_DISABLED)) | WS_CHILD | SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE;
    if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, nullptr, ws, 0, 0, 0, 0, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID))
        return FALSE;
    if (CFrameWnd* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd)) {
        m_pDockSite = pFrame;
        pFrame->AddControlBar(this);
    }
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    m_ids.RemoveAll();
    m_widths.RemoveAll();
    m_texts.RemoveAll();
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont = ::SelectObject(hdc, (HGDIOBJ)SendMessage(WM_GETFONT));
    for (int i = 0; i < nIDCount; ++i) {
        UINT id = lpIDArray[i];
        CString text;
        if (id) text.LoadString(id);
        // Pane 0 gets width -1. A later pane with an ID is as wide as its string plus 12 pixels,
        // and a later pane with ID zero is 60 pixels wide.
        int width = -1;
        if (id && i > 0) {
            SIZE sz{0, 0};
            ::GetTextExtentPoint32A(hdc, text, text.GetLength(), &sz);
            width = sz.cx + 12;
        } else if (i > 0) {
            width = 60;
        }
        m_ids.Add(id);
        m_widths.Add(width);
        m_texts.Add("");
    }
    ::SelectObject(hdc, oldFont);
    ::ReleaseDC(m_hWnd, hdc);
    UpdateParts();
    CString idle;
    // Pane 0 shows the idle message only when its ID is ID_SEPARATOR.
    if (nIDCount > 0 && m_ids[0] == ID_SEPARATOR && idle.LoadString(AFX_IDS_IDLEMESSAGE)) SetPaneText(0, idle);
    if (m_pDockSite) m_pDockSite->RecalcLayout();
    return TRUE;
}

void CStatusBar::UpdateParts() {
    // Edges are the right ends of the panes. Pane 0 ends where the fixed panes and the size grip
    // leave room, but at 20 at least, and the last edge is -1 so the final pane runs to the
    // border. Width 500, panes 40 and 50 and a grip of 17 give edges 393, 433 and -1.
    if (!m_hWnd || m_ids.IsEmpty()) return;
    RECT rc;
    GetClientRect(&rc);
    int fixed = 0;
    for (INT_PTR i = 1; i < m_widths.GetSize(); ++i) fixed += m_widths[i];
    int grip = ::GetSystemMetrics(SM_CXVSCROLL);
    std::vector<int> edges;
    int x = rc.right - fixed - grip;
    if (x < 20) x = 20;
    edges.push_back(x);
    for (INT_PTR i = 1; i < m_widths.GetSize(); ++i) {
        x += m_widths[i];
        edges.push_back(x);
    }
    edges.back() = -1;
    SendMessage(SB_SETPARTS, edges.size(), (LPARAM)edges.data());
    // The stored texts are sent again after the parts change.
    for (INT_PTR i = 0; i < m_texts.GetSize(); ++i) SendMessage(SB_SETTEXTA, i, (LPARAM)(const char*)m_texts[i]);
}

BOOL CStatusBar::SetPaneText(int nIndex, const char* lpszNewText, BOOL) {
    // An out-of-range index gives FALSE. Unchanged text sends nothing to the control.
    if (nIndex < 0 || nIndex >= m_texts.GetSize()) return FALSE;
    CString text(lpszNewText);
    if (m_texts[nIndex] == text) return TRUE;
    m_texts[nIndex] = text;
    SendMessage(SB_SETTEXTA, nIndex, (LPARAM)(const char*)text);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return nIndex >= 0 && nIndex < m_texts.GetSize() ? m_texts[nIndex] : CString();
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (INT_PTR i = 0; i < m_ids.GetSize(); ++i)
        if (m_ids[i] == nIDFind) return (int)i;
    return -1;
}

// Lock-key indicators show their string while the key's toggle bit is on and are blank otherwise.
// Pane 0 is left to the message text. The other panes go through the update-UI chain without
// disabling panes that have no handler.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
    for (int i = 0; i < GetCount(); ++i) {
        UINT id = m_ids[i];
        int vk = id == ID_INDICATOR_CAPS ? VK_CAPITAL : id == ID_INDICATOR_NUM ? VK_NUMLOCK : id == ID_INDICATOR_SCRL ? VK_SCROLL : 0;
        if (vk) {
            CString text;
            if (::GetKeyState(vk) & 1) text.LoadString(id);
            SetPaneText(i, text);
            continue;
        }
        if (i == 0) continue;
        CStatusCmdUI state;
        state.m_nID = id;
        state.m_nIndex = (UINT)i;
        state.m_nIndexMax = (UINT)GetCount();
        state.m_pOther = this;
        state.DoUpdate(pTarget, FALSE);
    }
}

// The height is the bar font's line height plus 10 pixels.
int CStatusBar::CalcHeight() const {
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(hdc, (HGDIOBJ)SendMessage(WM_GETFONT));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    return tm.tmHeight + 10;
}
