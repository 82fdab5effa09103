// Command targets, message maps and windows.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "fwobject.h"
#include "fwstring.h"
#include "fwcoll.h"
#include "fwexcept.h"

class CCmdTarget;
class CWnd;
class CCmdUI;
class CFrameWnd;
class CDocument;
class CView;
class CDataExchange;
class CDocTemplate;
struct CCreateContext;

// Framework command and window ids.
#define ID_SEPARATOR            0
#define ID_FILE_NEW             0xE100
#define ID_FILE_OPEN            0xE101
#define ID_FILE_CLOSE           0xE102
#define ID_FILE_PRINT_SETUP     0xE106
#define ID_FILE_PRINT           0xE107
#define ID_EDIT_COPY            0xE122
#define ID_EDIT_CUT             0xE123
#define ID_EDIT_PASTE           0xE125
#define ID_EDIT_UNDO            0xE12B
#define ID_WINDOW_CASCADE       0xE132
#define ID_WINDOW_TILE_HORZ     0xE133
#define ID_WINDOW_ARRANGE       0xE130
#define ID_APP_ABOUT            0xE140
#define ID_APP_EXIT             0xE141
#define ID_HELP_INDEX           0xE142
#define ID_HELP_FINDER          0xE143
#define ID_HELP_USING           0xE144
#define ID_CONTEXT_HELP         0xE145
#define ID_HELP                 0xE146
#define ID_DEFAULT_HELP         0xE147
#define ID_INDICATOR_EXT        0xE700
#define ID_INDICATOR_CAPS       0xE701
#define ID_INDICATOR_NUM        0xE702
#define ID_INDICATOR_SCRL       0xE703
#define ID_INDICATOR_OVR        0xE704
#define ID_INDICATOR_REC        0xE705
#define ID_VIEW_TOOLBAR         0xE800
#define ID_VIEW_STATUS_BAR      0xE801
#define AFX_IDW_TOOLBAR         0xE800
#define AFX_IDW_STATUS_BAR      0xE801
#define AFX_IDW_DOCKBAR_TOP     0xE81B
#define AFX_IDW_DOCKBAR_FLOAT   0xE81F
#define AFX_IDW_PANE_FIRST      0xE900
#define AFX_IDM_FIRST_MDICHILD  0xFF00
#define AFX_IDS_IDLEMESSAGE     0xE001
#define AFX_IDS_HIDE            0xF011
#define AFX_IDP_PARSE_INT       0xF110
#define AFX_IDP_PARSE_STRING_SIZE 0xF113

// Framework-private window messages.
#define WM_SETMESSAGESTRING     0x0362
#define WM_IDLEUPDATECMDUI      0x0363
#define WM_INITIALUPDATE        0x0364
#define WM_RECALCPARENT         0x0368

// Notifications a parent hands back to the control that sent them (message reflection).
#define WM_REFLECT_BASE         0xBC00

// Command routing codes.
#define CN_COMMAND              0
#define CN_UPDATE_COMMAND_UI    ((UINT)(-1))

// ------------------------------------------------------------------ message maps
typedef void (CCmdTarget::*AFX_PMSG)();

enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_vv,        // void ()
    AfxSig_cmdui,     // void (CCmdUI*)
    AfxSig_is,        // int (LPCREATESTRUCT)
    AfxSig_vwii,      // void (UINT, int, int)
    AfxSig_vt,        // void (UINT_PTR)
    AfxSig_vmmi,      // void (MINMAXINFO*)
    AfxSig_vwl,       // void (UINT, LPARAM)
    AfxSig_vis,       // void (int, LPSTYLESTRUCT)
    AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)
    AfxSig_vwpl,      // void (WPARAM, LPARAM), thread messages
    AfxSig_notify,    // void (NMHDR*, LRESULT*)
    AfxSig_vbww,      // void (BOOL, CWnd*, CWnd*), MDI activation
    AfxSig_bw,        // BOOL (UINT), ranges of commands
    AfxSig_vw,        // void (UINT), ranges of commands
    AfxSig_vwp,       // void (UINT, POINT), mouse messages
    AfxSig_vwr,       // void (UINT, LPRECT), sizing
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;      // WM_COMMAND, WM_NOTIFY, a window message, or 0xC000 for registered ones
    UINT nCode;         // control notification or CN_UPDATE_COMMAND_UI
    UINT nID;
    UINT nLastID;
    UINT nSig;
    const UINT* pnRegMsg;  // registered message number, for ON_REGISTERED_* entries
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Converts a member of a derived class to the map's member type, keeping its this-adjustment.
template <class T, class R, class... A>
AFX_PMSG fw_pmsg(R (T::*pfn)(A...)) {
    return reinterpret_cast<AFX_PMSG>(static_cast<R (CCmdTarget::*)(A...)>(pfn));
}

#define DECLARE_MESSAGE_MAP() \
public: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        static_assert(sizeof(ThisClass) > 0, "complete class"); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP() \
        { 0, 0, 0, 0, AfxSig_end, nullptr, nullptr } }; \
        static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] }; \
        return &messageMap; }

#define FW_ENTRY(msg, code, id, last, sig, reg, type, fn) \
    { (UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(last), sig, reg, fw_pmsg(static_cast<type>(&ThisClass::fn)) },

#define ON_COMMAND(id, fn) FW_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_vv, nullptr, void (ThisClass::*)(), fn)
#define ON_COMMAND_RANGE(id, idLast, fn) FW_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_vw, nullptr, void (ThisClass::*)(UINT), fn)
#define ON_UPDATE_COMMAND_UI(id, fn) FW_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, AfxSig_cmdui, nullptr, void (ThisClass::*)(CCmdUI*), fn)
#define ON_CONTROL(code, id, fn) FW_ENTRY(WM_COMMAND, code, id, id, AfxSig_vv, nullptr, void (ThisClass::*)(), fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// A control's own handler of a notification it sends to its parent.
#define ON_CONTROL_REFLECT(code, fn) FW_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, AfxSig_vv, nullptr, void (ThisClass::*)(), fn)
#define ON_NOTIFY(code, id, fn) FW_ENTRY(WM_NOTIFY, code, id, id, AfxSig_notify, nullptr, void (ThisClass::*)(NMHDR*, LRESULT*), fn)
#define ON_MESSAGE(msg, fn) FW_ENTRY(msg, 0, 0, 0, AfxSig_lwl, nullptr, LRESULT (ThisClass::*)(WPARAM, LPARAM), fn)
#define ON_REGISTERED_MESSAGE(var, fn) FW_ENTRY(0xC000, 0, 0, 0, AfxSig_lwl, &var, LRESULT (ThisClass::*)(WPARAM, LPARAM), fn)
#define ON_THREAD_MESSAGE(msg, fn) FW_ENTRY(msg, 0, 0, 0, AfxSig_vwpl, nullptr, void (ThisClass::*)(WPARAM, LPARAM), fn)
#define ON_REGISTERED_THREAD_MESSAGE(var, fn) FW_ENTRY(0xC000, 0, 0, 0, AfxSig_vwpl, &var, void (ThisClass::*)(WPARAM, LPARAM), fn)

#define ON_WM_CREATE() FW_ENTRY(WM_CREATE, 0, 0, 0, AfxSig_is, nullptr, int (ThisClass::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() FW_ENTRY(WM_DESTROY, 0, 0, 0, AfxSig_vv, nullptr, void (ThisClass::*)(), OnDestroy)
#define ON_WM_CLOSE() FW_ENTRY(WM_CLOSE, 0, 0, 0, AfxSig_vv, nullptr, void (ThisClass::*)(), OnClose)
#define ON_WM_PAINT() FW_ENTRY(WM_PAINT, 0, 0, 0, AfxSig_vv, nullptr, void (ThisClass::*)(), OnPaint)
#define ON_WM_TIMER() FW_ENTRY(WM_TIMER, 0, 0, 0, AfxSig_vt, nullptr, void (ThisClass::*)(UINT_PTR), OnTimer)
#define ON_WM_SIZE() FW_ENTRY(WM_SIZE, 0, 0, 0, AfxSig_vwii, nullptr, void (ThisClass::*)(UINT, int, int), OnSize)
#define ON_WM_GETMINMAXINFO() FW_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, AfxSig_vmmi, nullptr, void (ThisClass::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_SYSCOMMAND() FW_ENTRY(WM_SYSCOMMAND, 0, 0, 0, AfxSig_vwl, nullptr, void (ThisClass::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_LBUTTONDOWN() FW_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, AfxSig_vwp, nullptr, void (ThisClass::*)(UINT, POINT), OnLButtonDown)
#define ON_WM_LBUTTONDBLCLK() FW_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, nullptr, void (ThisClass::*)(UINT, POINT), OnLButtonDblClk)
#define ON_WM_SIZING() FW_ENTRY(WM_SIZING, 0, 0, 0, AfxSig_vwr, nullptr, void (ThisClass::*)(UINT, LPRECT), OnSizing)
#define ON_WM_STYLECHANGED() FW_ENTRY(WM_STYLECHANGED, 0, 0, 0, AfxSig_vis, nullptr, void (ThisClass::*)(int, LPSTYLESTRUCT), OnStyleChanged)

// ------------------------------------------------------------------ command targets
class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    // Routes a command (nCode CN_COMMAND or a control notification) or an update request
    // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) through this target's map; TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // The entry of the map (or its bases) for the message, or null.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);
    // Calls a map entry's handler.
    LRESULT CallEntry(const AFX_MSGMAP_ENTRY* e, WPARAM wParam, LPARAM lParam, void* pExtra = nullptr);
};

// The object through which update handlers enable, check or label one menu item, button or pane.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    HMENU m_pMenu = nullptr;      // the menu holding the item, or null
    CWnd* m_pOther = nullptr;     // the bar holding the item, or null
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetText(const char* lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks the target for an update; disables the item when nobody handles the command.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// Wait cursor for the length of a block.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
private:
    HCURSOR m_hOld;
};

namespace fw {
// The thread's modal state, for the length of a block: a message box, a modal dialog or sheet, a
// dialog of the system, or work that disables its owner while it handles messages. Whoever runs
// one still holds the windows and objects it works with (those whose handlers it returns into),
// so such a window must not go away while it is up.
class ModalScope {
public:
    ModalScope();
    // The last one to end (of these and the pumping waits) posts the closes that were kept
    // meanwhile (CloseWhenNotModal).
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// For the length of a block, names the window whose own work the pumping waits begun in it do
// (a modeless window asking for its contents): a close of that window gives them up.
class WaitOwner {
public:
    explicit WaitOwner(HWND hWnd);
    ~WaitOwner();
    WaitOwner(const WaitOwner&) = delete;
    WaitOwner& operator=(const WaitOwner&) = delete;
private:
    HWND m_hPrevious;
};

// A wait that handles the thread's messages until what it waits for has come. It counts with the
// modal states, so a close that arrives meanwhile of a window it still uses is kept until the
// stack has unwound (CloseWhenNotModal). A close of
// the program's main window, or of the window named by the enclosing WaitOwner (or a window
// holding it), gives the wait up: IsGivenUp turns true and Next wakes at once, and the caller
// drops what it waited for and returns. Messages sent by other programs are answered throughout.
class PumpingWait {
public:
    PumpingWait();
    // Posts again a WM_QUIT that arrived meanwhile: it belongs to the loop further down.
    ~PumpingWait();
    PumpingWait(const PumpingWait&) = delete;
    PumpingWait& operator=(const PumpingWait&) = delete;

    // The next message of the thread (a WM_QUIT is kept back, see QuitArrived): true with msg
    // filled. When there is none, sleeps until a message arrives (sent ones are answered while
    // looking), one of the handles is set, the wait is given up or the time has passed, and
    // returns false: the caller looks at what it waits for and calls again. *pSignalled (when
    // given) is then the index of the handle that ended the sleep, else -1; an auto-reset event
    // is consumed by that sleep, so this is the only word of it.
    bool Next(MSG& msg, DWORD nCount = 0, const HANDLE* pHandles = nullptr, DWORD dwMilliseconds = INFINITE,
              int* pSignalled = nullptr);
    // The thread's and the windows' pre-translation first, then translation and dispatch, as in
    // every message loop of the program.
    static void Dispatch(MSG& msg);

    bool IsGivenUp() const;
    bool QuitArrived() const { return m_bQuit; }
    // Set when the wait is given up (another thread's request may wait on it); stays the wait's own.
    HANDLE GetGiveUpEvent() const { return m_hGiveUp; }
    HWND GetOwner() const { return m_hOwner; }
    void GiveUp();

private:
    HANDLE m_hGiveUp;     // manual-reset event, owned
    HWND m_hOwner;        // the window whose work this is; null: the program's
    bool m_bGivenUp = false;
    bool m_bQuit = false;
    int m_nQuitCode = 0;
};

// While the thread is in a modal state or a pumping wait that still uses the window, keeps a
// close request of it (WM_CLOSE is posted to it once the last has ended), gives up the pumping
// waits that work for it (all of them for the program's main window) and returns true; returns
// false otherwise, and the window closes at once. A wait uses the windows whose handlers it
// returns into (a command routed through a frame or view counts as theirs) and the window named
// by its WaitOwner, and so the windows whose close would destroy them (their parents and owners);
// a wait begun outside every window's handler uses them all, and every wait uses the main window.
bool CloseWhenNotModal(HWND hWnd);
// Whether a close of the window is kept on this thread (the window goes once the stack unwinds),
// or was kept and has been posted to it since the waits ended, and the window has not had it yet.
bool IsCloseKept(HWND hWnd);
// Whether a close of the program's main window is kept on this thread: the program ends as soon
// as the stack has unwound, so no new box or modal dialog is put up meanwhile.
bool IsProgramClosing();
} // namespace fw

// ------------------------------------------------------------------ windows
class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    // Safe on a null object, as callers of the framework expect.
    operator HWND() const { return GetSafeHwnd(); }
    HWND GetSafeHwnd() const { const CWnd* volatile self = this; return self ? self->m_hWnd : nullptr; }

    // Handle maps: permanent objects are those attached to a window; any other handle gets a
    // temporary object, freed when the thread goes idle.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    static void DeleteTempMap();
    BOOL Attach(HWND hWnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Offers a notification this control sent to its parent to the control's own map first
    // (ON_CONTROL_REFLECT); TRUE when the control handled it, and the parent then does not.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual void PostNcDestroy() {}
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Calls the window procedure's default handling for the message being handled.
    LRESULT Default();

    // Modal loops: pumps the thread's messages until EndModalLoop.
    int RunModalLoop(DWORD dwFlags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int nResult);

    // Walks from the window of the message up to pStop, giving each window its pre-translation.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    // Thin wrappers.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return (int)::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID); }
    void SetWindowText(const char* lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetDlgItemText(int nID, const char* lpsz) { ::SetDlgItemTextA(m_hWnd, nID, lpsz); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, bRepaint); }
    void MoveWindow(const RECT* r, BOOL bRepaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint); }
    BOOL SetWindowPos(const CWnd* pInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
    void ScreenToClient(RECT* r) const;
    void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
    void ClientToScreen(RECT* r) const;
    void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::PostMessageA(m_hWnd, message, wParam, lParam); }
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* pNew) { return FromHandle(::SetParent(m_hWnd, pNew->GetSafeHwnd())); }
    CWnd* GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
    void SetOwner(CWnd* pOwner) { m_hWndOwner = pOwner->GetSafeHwnd(); }
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    CWnd* GetTopLevelParent() const;
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) { return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer); }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    HMENU GetSystemMenu(BOOL bRevert) const { return ::GetSystemMenu(m_hWnd, bRevert); }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    BOOL SetMenu(HMENU hMenu) { return ::SetMenu(m_hWnd, hMenu); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    BOOL GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
    HFONT GetFont() const { return (HFONT)SendMessage(WM_GETFONT); }
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE) { SendMessage(WM_SETFONT, (WPARAM)hFont, bRedraw); }
    int MessageBox(const char* lpszText, const char* lpszCaption = nullptr, UINT nType = MB_OK);

    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Default handlers, reached through message maps.
    int OnCreate(LPCREATESTRUCT) { return (int)Default(); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
    void OnLButtonDown(UINT, POINT) { Default(); }
    void OnLButtonDblClk(UINT, POINT) { Default(); }
    void OnSizing(UINT, LPRECT) { Default(); }

    DECLARE_MESSAGE_MAP()

    WNDPROC m_pfnSuper = nullptr;   // the window procedure this object subclassed
    int m_nModalResult = -1;
    enum { WF_MODALLOOP = 0x0008, WF_CONTINUEMODAL = 0x0010 };
    UINT m_nFlags = 0;
    HWND m_hWndOwner = nullptr;

protected:
    // Creation of the dialog-based windows (dialogs, form views) from a template.
    BOOL CreateDlgIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Attaches the next window created on this thread to pWnd (subclassing it).
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();
// A window class of the framework's own with the given style, cursor, background and icon.
const char* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr, HICON hIcon = nullptr);
// The module (resource library first, then the program) that holds a resource.
HINSTANCE AfxFindResourceHandle(const char* lpszName, const char* lpszType);
CWnd* AfxGetMainWnd();
// The top-level window that a modal dialog or sheet with the given parent belongs to. Without a
// parent: the main window, or, while a modal dialog is up over it (the main window disabled), that
// dialog, the window the user was working in, so that nothing below the new one can be clicked.
HWND AfxGetModalOwner(HWND hParent);
// The handler of an exception that is not the framework's and escapes a message handler (a
// framework exception is reported by its own ReportError); without one the process terminates.
typedef void (*AFX_UNEXPECTED_HANDLER)();
AFX_UNEXPECTED_HANDLER AfxSetUnexpectedHandler(AFX_UNEXPECTED_HANDLER pfnHandler);
// The message being handled on this thread (its window procedure's arguments).
const MSG* AfxGetCurrentMessage();
