// Frames (single, MDI main and child, floating mini frames) and control bars (tool bar, status
// bar) with docking at the top and floating.
#pragma once
#include "fwwnd.h"

// The bar and floating frame classes are declared ahead so that the frame's members, such as
// DockControlBar and FloatControlBar, can name them before their own classes appear.
class CControlBar;
class CToolBar;
class CStatusBar;
class CMiniDockFrameWnd;

// Control bar styles.
#define CBRS_ALIGN_LEFT     0x1000L
#define CBRS_ALIGN_TOP      0x2000L
#define CBRS_ALIGN_RIGHT    0x4000L
#define CBRS_ALIGN_BOTTOM   0x8000L
// Each of the four align bits above is set here, so 0x1000 | 0x2000 | 0x4000 | 0x8000 gives
// 0xF000, and any alignment tests true against it.
#define CBRS_ALIGN_ANY      0xF000L
#define CBRS_BORDER_LEFT    0x0100L
#define CBRS_BORDER_TOP     0x0200L
#define CBRS_BORDER_RIGHT   0x0400L
#define CBRS_BORDER_BOTTOM  0x0800L
// Likewise the union of the four border bits: 0x0100 | 0x0200 | 0x0400 | 0x0800 = 0x0F00.
#define CBRS_BORDER_ANY     0x0F00L
#define CBRS_TOOLTIPS       0x0010L
#define CBRS_FLYBY          0x0020L
#define CBRS_FLOAT_MULTI    0x0040L
#define CBRS_BORDER_3D      0x0080L
#define CBRS_SIZE_DYNAMIC   0x0004L
#define CBRS_SIZE_FIXED     0x0002L
#define CBRS_FLOATING       0x0001L
#define CBRS_GRIPPER        0x00400000L
// 0x2000 | 0x0800 = 0x2800: a bar aligned at the top carries its border on its bottom side, and
// CBRS_BOTTOM is the mirror, 0x8000 | 0x0200 = 0x8200.
#define CBRS_TOP            (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM         (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
// This is the whole low 16 bits plus CBRS_GRIPPER: 0x0000FFFF | 0x00400000 = 0x0040FFFF.
#define CBRS_ALL            0x0040FFFFL

// Mini frame styles (translated into window styles at creation).
#define MFS_SYNCACTIVE      0x00000100L
#define MFS_4THICKFRAME     0x00000200L
#define MFS_THICKFRAME      0x00000400L
#define MFS_MOVEFRAME       0x00000800L
#define MFS_BLOCKSYSMENU    0x00001000L

// These ride in the frame's window style word together with the WS_ bits; LoadFrame's default
// style adds FWS_ADDTOTITLE to WS_OVERLAPPEDWINDOW. They share values with CBRS_ALIGN_BOTTOM, TOP
// and RIGHT, so the two kinds of style must not be mixed in one word.
#define FWS_ADDTOTITLE      0x00008000L
#define FWS_PREFIXTITLE     0x00004000L
#define FWS_SNAPTOBARS      0x00002000L

// What a frame needs to create its view and attach it to a document.
struct CCreateContext {
    // All five fields start null, so a context that is filled in only partly still reads as having
    // no view class, document, template, last view or frame.
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    // The class is dyncreate, not just dynamic, so a frame can be built from its CRuntimeClass.
    // CDocTemplate's m_pFrameClass and the frame's m_pFloatingFrameClass are held in that form.
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame with the menu, icon, accelerators and title of resource nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, const char* lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // This is the default rect of Create, used when the caller gives none.
    static const RECT rectDefault;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // CMDIFrameWnd overrides this; its client area is m_hWndMDIClient, the window its MDI messages
    // go to.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // A plain frame is its own active frame; CMDIFrameWnd overrides this so the answer can be a
    // child frame instead.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(const char* lpszDocName);
    // This returns the frame's own table; CMDIChildWnd keeps a second handle, m_hAccelShared.
    virtual HACCEL GetDefaultAccelerator() { return m_hAccelTable; }

    // Bars.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar);
    void FloatControlBar(CControlBar* pBar, POINT point);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);
    CWnd* GetMessageBar();
    void SetMessageText(const char* lpszText);
    void SetMessageText(UINT nID);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    // The top band where a floating bar docks again.
    void GetDockingRect(RECT* pRect) const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;

    // These handlers are not virtual: they are reached through the message map that
    // DECLARE_MESSAGE_MAP declares below, so derived frames change them by their own map entries.
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnBarCheck(UINT nID);
    // The framework's help commands: the help finder and the help index.
    void OnHelpFinder();
    void OnHelpIndex();
    DECLARE_MESSAGE_MAP()

    CRuntimeClass* m_pFloatingFrameClass = nullptr;
    UINT m_nIDHelp = 0;
    UINT m_nIDTracking = 0;
    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    // It is zero until EnableDocking sets the styles the frame accepts.
    DWORD m_dwDockStyle = 0;
    CString m_strTitle;
    // The list holds this frame's bars, maintained by AddControlBar and RemoveControlBar.
    CPtrList m_listControlBars;
    BOOL m_bAutoMenuEnable = TRUE;
    int m_nShowDelay = -1;

protected:
    // The active view, read by GetActiveView and changed through SetActiveView.
    CView* m_pViewActive = nullptr;
    BOOL m_bFirstActivate = TRUE;
    void updateCmdUIOfMenu(HMENU hMenu);
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    void RecalcLayout(BOOL bNotify = TRUE) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    class CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    // The activation goes to the MDI client window, not to this frame, with the child's handle in
    // wParam.
    void MDIActivate(CWnd* pWndActivate) { ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pWndActivate->GetSafeHwnd(), 0); }
    // Sets the frame's menu (the default menu when null) and the window menu within it.
    void MDISetMenu(HMENU hMenu, HMENU hWindowMenu);
    HMENU GetWindowMenuPopup(HMENU hMenuBar);
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    HWND m_hWndMDIClient = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;
    void ActivateFrame(int nCmdShow = -1) override;
    CMDIFrameWnd* GetMDIFrame() const;
    // An MDI child's parent window is the MDI client, so these four requests reach the client,
    // which performs them on this child's handle.
    void MDIActivate() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, (WPARAM)m_hWnd, 0); }
    void MDIMaximize() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, (WPARAM)m_hWnd, 0); }
    void MDIRestore() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, (WPARAM)m_hWnd, 0); }
    void MDIDestroy() { ::SendMessageA(::GetParent(m_hWnd), WM_MDIDESTROY, (WPARAM)m_hWnd, 0); }
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    DECLARE_MESSAGE_MAP()

    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelShared = nullptr;
};

class CMiniFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniFrameWnd)
public:
    // Styles may carry the MFS_ bits; the window is a pop-up tool window.
    BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd = nullptr, UINT nID = 0);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PostNcDestroy() override;
    // The MFS_ bits given to CreateEx are kept here apart from the window style.
    DWORD m_dwMiniStyle = 0;
};

// The bar holder inside a floating frame.
class CDockBar : public CWnd {
    DECLARE_DYNAMIC(CDockBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The bar style this holder was made for, stored apart from the window style.
    DWORD m_dwStyle = 0;
};

class CMiniDockFrameWnd : public CMiniFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    // Creates the floating frame for a bar of the given style and its dock bar.
    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // The dock bar is a member object, so it lives and dies with its floating frame and needs no
    // separate delete.
    CDockBar m_wndDockBar;
    // These link the floating frame back to the frame the bar docks in and to the single bar it
    // carries.
    CFrameWnd* m_pDockSite = nullptr;
    CControlBar* m_pBar = nullptr;
};

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    ~CControlBar() override;
    // Every concrete bar must supply command state updates and a docked height; CToolBar and
    // CStatusBar do.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    // Height of the bar when docked horizontally.
    virtual int CalcHeight() const = 0;
    virtual SIZE CalcFloatingSize() const;
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    // Floating is judged only by m_pFloatFrame being non-null, so docking a bar again must clear
    // that pointer or the bar keeps reporting itself as floating.
    BOOL IsFloating() const { return m_pFloatFrame != nullptr; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // m_dwStyle holds the CBRS_ bits of the bar; m_dwDockStyle holds the sides it accepts, set by
    // EnableDocking. The two are kept apart.
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    CMiniDockFrameWnd* m_pFloatFrame = nullptr;
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  RECT rcBorders = RECT{0, 0, 0, 0}, UINT nID = AFX_IDW_TOOLBAR);
    // Loads the buttons of a tool bar resource and the bitmap of the same id.
    BOOL LoadToolBar(UINT nIDResource);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    int GetCount() const;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    int CalcHeight() const override;
    SIZE CalcFloatingSize() const override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Sends the control's notifications to the frame, wherever the bar is.
    void SetNotifyOwner(CWnd* pOwner);

    // The defaults leave 7 pixels on each axis around the image: 23 - 16 = 7 across and 22 - 15 =
    // 7 down.
    SIZE m_sizeButton{23, 22};
    SIZE m_sizeImage{16, 15};
    HIMAGELIST m_hImageList = nullptr;
    BOOL m_bDragging = FALSE;
    // This stays zero until a button under the flyby style sets it.
    UINT m_nFlyById = 0;
    ~CToolBar() override;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // Pane ids: ID_SEPARATOR for a pane of the program's own, indicator ids for key states.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, const char* lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    // An index outside the pane range gives 0 instead of failing: with 3 ids, both 5 and -1 return
    // 0.
    UINT GetItemID(int nIndex) const { return nIndex >= 0 && nIndex < (int)m_ids.GetSize() ? m_ids[nIndex] : 0; }
    int CommandToIndex(UINT nIDFind) const;
    int GetCount() const { return (int)m_ids.GetSize(); }
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    int CalcHeight() const override;
    void UpdateParts();
    // m_ids decides the pane count returned by GetCount and supplies the ids by index;
    // SetIndicators fills it.
    CUIntArray m_ids;
    CArray<int, int> m_widths;
    CStringArray m_texts;
};
