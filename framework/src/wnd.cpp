/*
 * Forms the core of the window layer: per-thread state, command targets with their message maps,
 * the tracking of modal states and pumping waits that holds back window closes, command UI
 * updates, the maps from handles to CWnd objects, the creation hook, and the shared window
 * procedure. AfxHookWindowCreate ties the next window created on the thread to an object: the CBT
 * hook attaches that window and installs AfxWndProc. AfxWndProc records the current message, marks
 * the window as handling, and goes through WindowProc and OnWndMsg to OnCommand, OnNotify or the
 * message map. Modal scopes and pumping waits register through enterWait and leaveWait.
 * CloseWhenNotModal holds back a close that would destroy a window a wait still returns into, and
 * leaveWait posts it later.
 */
#include "fwwnd.h"
#include "fwapp.h"
#include "fwdlg.h"
#include "fwframe.h"
#include "threadstate.h"
#include <algorithm>
#include <exception>
#include <map>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These objects only carry the special z-order handles, so that SetWindowPos can take them as
// pInsertAfter.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

fw::ThreadState& fw::ThreadState::get() {
    // A plain pointer per thread: nothing runs at thread or module exit, so a library that
    // links the framework can be unloaded at any time.
    static thread_local ThreadState* state = nullptr;
    if (!state) state = new ThreadState;
    return *state;
}

// ------------------------------------------------------------------ command targets
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // A map with nothing but the end marker and no base ends every chain of base maps.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID) {
    // The class's own map is searched before its base maps, so a derived entry wins over a base
    // entry for the same message.
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
            UINT msg = e->pnRegMsg ? *e->pnRegMsg : e->nMessage;
            // An entry whose message number comes out as 0 never matches.
            if (msg != nMsg || msg == 0) continue;
            // Commands, notifications and reflected commands must also match the code, and the ID
            // must fall between nID and nLastID. Any other message matches on its number alone.
            if (nMsg == WM_COMMAND || nMsg == WM_NOTIFY || nMsg == WM_REFLECT_BASE + WM_COMMAND) {
                if (e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
            } else {
                return e;
            }
        }
    }
    return nullptr;
}

LRESULT CCmdTarget::CallEntry(const AFX_MSGMAP_ENTRY* e, WPARAM wParam, LPARAM lParam, void* pExtra) {
    AFX_PMSG pfn = e->pfn;
    // Arguments are unpacked by the entry's signature. Coordinates are sign-extended through short
    // so that negative positions survive: an lParam of 0xFFF60010 gives x = 16 and y = -10.
    switch (e->nSig) {
    case AfxSig_vv: (this->*pfn)(); return 0;
    case AfxSig_cmdui: (this->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(pfn))(static_cast<CCmdUI*>(pExtra)); return 0;
    case AfxSig_is: return (this->*reinterpret_cast<int (CCmdTarget::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case AfxSig_vwii:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, int, int)>(pfn))((UINT)wParam, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    case AfxSig_vt: (this->*reinterpret_cast<void (CCmdTarget::*)(UINT_PTR)>(pfn))(wParam); return 0;
    case AfxSig_vmmi: (this->*reinterpret_cast<void (CCmdTarget::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case AfxSig_vwl: (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, LPARAM)>(pfn))((UINT)wParam, lParam); return 0;
    case AfxSig_vis: (this->*reinterpret_cast<void (CCmdTarget::*)(int, LPSTYLESTRUCT)>(pfn))((int)wParam, reinterpret_cast<LPSTYLESTRUCT>(lParam)); return 0;
    case AfxSig_lwl: return (this->*reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
    case AfxSig_vwpl: (this->*reinterpret_cast<void (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam); return 0;
    case AfxSig_notify: {
        LRESULT result = 0;
        (this->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(pfn))(reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    }
    case AfxSig_vw: (this->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(pfn))((UINT)wParam); return 0;
    case AfxSig_vwp: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, POINT)>(pfn))((UINT)wParam, pt);
        return 0;
    }
    case AfxSig_vwr:
        (this->*reinterpret_cast<void (CCmdTarget::*)(UINT, LPRECT)>(pfn))((UINT)wParam, reinterpret_cast<LPRECT>(lParam));
        // This signature always returns TRUE, whatever the handler does.
        return TRUE;
    case AfxSig_bw: return (this->*reinterpret_cast<BOOL (CCmdTarget::*)(UINT)>(pfn))((UINT)wParam);
    // An entry with an unknown signature is not called.
    default: return 0;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_COMMAND, (UINT)nCode, nID);
    if (!e) return FALSE;
    if (pHandlerInfo) return TRUE;   // asked only whether a handler exists
    if ((UINT)nCode == CN_UPDATE_COMMAND_UI) {
        CCmdUI* pUI = static_cast<CCmdUI*>(pExtra);
        // The update handler is expected to leave m_bContinueRouting FALSE. If it sets the flag,
        // the command counts as unhandled and routing goes on to the next target.
        pUI->m_bContinueRouting = FALSE;
        CallEntry(e, 0, 0, pUI);
        return !pUI->m_bContinueRouting;
    }
    // An ordinary command handler gets the ID as wParam.
    CallEntry(e, nID, 0);
    return TRUE;
}

void CCmdTarget::BeginWaitCursor() {
    fw::ThreadState& st = fw::ThreadState::get();
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    // Calls nest through a counter, and only the outermost Begin saves the cursor to restore.
    // After Begin, Begin, End the wait cursor still shows, and the second End restores the saved
    // cursor.
    if (st.m_nWaitCursorCount++ == 0) st.m_hcurWaitRestore = old;
}
void CCmdTarget::EndWaitCursor() {
    fw::ThreadState& st = fw::ThreadState::get();
    // An End without a matching Begin changes nothing.
    if (st.m_nWaitCursorCount > 0 && --st.m_nWaitCursorCount == 0)
        ::SetCursor(st.m_hcurWaitRestore ? st.m_hcurWaitRestore : ::LoadCursorA(nullptr, IDC_ARROW));
}
void CCmdTarget::RestoreWaitCursor() {
    if (fw::ThreadState::get().m_nWaitCursorCount > 0) ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

namespace {
// One more modal state or pumping wait on the thread, returning into the handlers running now.
void enterWait(const void* pWait) {
    fw::ThreadState& st = fw::ThreadState::get();
    // The number of handlers running now is the point the wait will return into. usedByWait relies
    // on it.
    st.m_waitsBegun.push_back({pWait, st.m_handling.size()});
}

bool isProgramWindow(HWND hWnd);
bool usedByWait(HWND hWnd);
void postClose(HWND hWnd);

// One less. A close kept meanwhile is posted once no wait still under way uses its window, so
// the last to end posts all that are left; the program's main window comes last: its close takes
// the others with it.
void leaveWait(const void* pWait) {
    fw::ThreadState& st = fw::ThreadState::get();
    // The entry that belongs to this wait is removed wherever it sits, so waits may end in any
    // order.
    for (auto it = st.m_waitsBegun.begin(); it != st.m_waitsBegun.end(); ++it)
        if (it->wait == pWait) {
            st.m_waitsBegun.erase(it);
            break;
        }
    // While other waits go on, a kept close is posted only when none of them uses its window. The
    // main window's close always waits for the last one.
    if (!st.m_waitsBegun.empty()) {
        std::vector<HWND> still;
        for (HWND h : st.m_closesKept) {
            if (isProgramWindow(h) || usedByWait(h)) still.push_back(h);
            else postClose(h);
        }
        st.m_closesKept.swap(still);
        return;
    }
    std::vector<HWND> kept;
    kept.swap(st.m_closesKept);
    CWnd* pMain = AfxGetMainWnd();
    HWND hMain = pMain ? pMain->m_hWnd : nullptr;
    // The main window's close is posted after all others, so the other windows' closes are already
    // queued when the main window closes.
    for (HWND h : kept)
        if (h != hMain) postClose(h);
    for (HWND h : kept)
        if (h == hMain) postClose(h);
}

// Posts the close that was kept. Until the window has it, the close still counts as kept: the
// code that has just returned from its wait says and shows nothing more for that window.
void postClose(HWND hWnd) {
    // A window that is gone, or a post that fails, is not counted as posted.
    if (!::IsWindow(hWnd) || !::PostMessageA(hWnd, WM_CLOSE, 0, 0)) return;
    std::vector<HWND>& posted = fw::ThreadState::get().m_closesPosted;
    // A window appears in the posted list at most once.
    if (std::find(posted.begin(), posted.end(), hWnd) == posted.end()) posted.push_back(hWnd);
}

// The window has its close (or is going): a posted close counts no more.
void closeArrived(HWND hWnd) {
    std::vector<HWND>& posted = fw::ThreadState::get().m_closesPosted;
    posted.erase(std::remove(posted.begin(), posted.end(), hWnd), posted.end());
}

bool isProgramWindow(HWND hWnd) {
    CWnd* pMain = AfxGetMainWnd();
    return hWnd && pMain && pMain->m_hWnd == hWnd;
}

// Whether destroying the window destroys the other one too: the window itself, a child of it
// at any depth, or a window it owns (or one of theirs).
bool goesWith(HWND hOther, HWND hWnd) {
    // Each step goes from a child to its parent and from a top-level window to its owner. For a
    // button in a dialog owned by the main window, the chain is button, dialog, main, so
    // goesWith(button, main) is true.
    for (HWND h = hOther; h; h = (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : ::GetWindow(h, GW_OWNER))
        if (h == hWnd) return true;
    return false;
}

// Whether closing the window would destroy what a wait further down the stack still uses: a
// window whose handler a wait returns into (or a child or owned window of the one closed), or
// the window a pumping wait works for. A wait begun outside every window's handler (start-up,
// a loop of its own) may use anything.
bool usedByWait(HWND hWnd) {
    fw::ThreadState& st = fw::ThreadState::get();
    size_t handlers = 0;
    for (const fw::ThreadState::WaitBegun& w : st.m_waitsBegun) {
        // A wait begun with no handler running may use any window, so every close is held back
        // while it lasts.
        if (w.handlers == 0) return true;
        // The deepest start among the waits decides which handlers count: with m_handling = [main,
        // dialog] and waits begun at 1 and 2, both windows are checked.
        if (w.handlers > handlers) handlers = w.handlers;
    }
    // The loop also stops at the current depth of m_handling.
    for (size_t i = 0; i < handlers && i < st.m_handling.size(); ++i)
        if (goesWith(st.m_handling[i], hWnd)) return true;
    for (const fw::PumpingWait* w : st.m_waits)
        if (w->GetOwner() && goesWith(w->GetOwner(), hWnd)) return true;
    return false;
}
} // namespace

// A modal scope counts as a wait from its construction to its destruction.
fw::ModalScope::ModalScope() { enterWait(this); }
fw::ModalScope::~ModalScope() { leaveWait(this); }

// The previous owner is saved and put back by the destructor, so nested WaitOwner scopes restore
// the outer owner.
fw::WaitOwner::WaitOwner(HWND hWnd) : m_hPrevious(ThreadState::get().m_hWaitOwner) {
    ThreadState::get().m_hWaitOwner = hWnd;
}
fw::WaitOwner::~WaitOwner() { ThreadState::get().m_hWaitOwner = m_hPrevious; }

fw::PumpingWait::PumpingWait()
    : m_hGiveUp(::CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_hOwner(ThreadState::get().m_hWaitOwner) {
    ThreadState& st = ThreadState::get();
    st.m_waits.push_back(this);
    enterWait(this);
    // A close of the program kept already: there is nothing left to wait for.
    if (IsProgramClosing()) GiveUp();
}

fw::PumpingWait::~PumpingWait() {
    ThreadState& st = ThreadState::get();
    for (auto it = st.m_waits.begin(); it != st.m_waits.end(); ++it)
        if (*it == this) {
            st.m_waits.erase(it);
            break;
        }
    if (m_hGiveUp) ::CloseHandle(m_hGiveUp);
    // A WM_QUIT taken in by Next is posted again only now, so the loop outside the wait gets it.
    if (m_bQuit) ::PostQuitMessage(m_nQuitCode);
    leaveWait(this);
}

void fw::PumpingWait::GiveUp() {
    m_bGivenUp = true;
    if (m_hGiveUp) ::SetEvent(m_hGiveUp);
}

bool fw::PumpingWait::IsGivenUp() const { return m_bGivenUp; }

// Returns true with a message to dispatch. Returns false once it has waited, woken by input, a
// handle, a timeout or the give-up event, and the caller then checks its state and calls Next
// again. *pSignalled is -1 unless one of the caller's handles woke it.
bool fw::PumpingWait::Next(MSG& msg, DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, int* pSignalled) {
    if (pSignalled) *pSignalled = -1;
    // Waiting messages are taken first. A WM_QUIT is remembered and removed, and the loop goes on
    // to the messages behind it.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) return true;
        // The quit is for the loop that owns it, once this wait has ended.
        m_bQuit = true;
        m_nQuitCode = static_cast<int>(msg.wParam);
    }
    // Once given up, Next stops before blocking. Queued messages are still handed out first.
    if (m_bGivenUp) return false;
    HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
    int index[MAXIMUM_WAIT_OBJECTS - 1];   // the caller's index of each handle waited for
    DWORD n = 0;
    // Null handles are skipped, and index maps each slot back to the caller's position: with {h0,
    // null, h2}, a wake on slot 1 reports 2. At most MAXIMUM_WAIT_OBJECTS - 2 caller handles are
    // taken, so together with the give-up event the total stays within the MAXIMUM_WAIT_OBJECTS -
    // 1 the call accepts.
    for (DWORD k = 0; k < nCount && n + 1 < MAXIMUM_WAIT_OBJECTS - 1; ++k)
        if (pHandles[k]) {
            index[n] = static_cast<int>(k);
            handles[n++] = pHandles[k];
        }
    DWORD own = n;
    if (m_hGiveUp) handles[n++] = m_hGiveUp;
    // Every kind of input wakes the wait, messages sent by other threads included, and input
    // that is already there counts.
    DWORD rc = ::MsgWaitForMultipleObjectsEx(n, n ? handles : nullptr, dwMilliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // Only slots below own belong to the caller. The give-up event, input and timeouts leave -1.
    if (pSignalled && rc >= WAIT_OBJECT_0 && rc < WAIT_OBJECT_0 + own) *pSignalled = index[rc - WAIT_OBJECT_0];
    return false;
}

void fw::PumpingWait::Dispatch(MSG& msg) {
    CWinThread* pThread = AfxGetThread();
    // The thread's PreTranslateMessage sees each message first and can take it before it is
    // translated and dispatched.
    if (pThread && pThread->PreTranslateMessage(&msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
}

bool fw::CloseWhenNotModal(HWND hWnd) {
    ThreadState& st = ThreadState::get();
    // With no modal state or pumping wait under way, the caller closes the window now.
    if (st.m_waitsBegun.empty()) return false;
    bool program = isProgramWindow(hWnd);
    // Nothing further down uses the window: it goes at once.
    if (!program && !usedByWait(hWnd)) return false;
    // The close is held back once. The pumping waits that work for the window, or for a window
    // inside it, are told to give up; for the main window, all of them are.
    if (!IsCloseKept(hWnd)) st.m_closesKept.push_back(hWnd);
    for (PumpingWait* w : st.m_waits) {
        HWND owner = w->GetOwner();
        if (program || (owner && (owner == hWnd || ::IsChild(hWnd, owner)))) w->GiveUp();
    }
    return true;
}

bool fw::IsCloseKept(HWND hWnd) {
    const ThreadState& st = ThreadState::get();
    // A close counts as kept both while it is held back and after it is posted, until the window
    // receives it.
    for (const std::vector<HWND>* closes : {&st.m_closesKept, &st.m_closesPosted})
        for (HWND h : *closes)
            if (h == hWnd) return true;
    return false;
}

bool fw::IsProgramClosing() {
    CWnd* pMain = AfxGetMainWnd();
    return pMain && pMain->m_hWnd && IsCloseKept(pMain->m_hWnd);
}

// CWaitCursor keeps its own saved cursor, apart from the thread's counted wait cursor.
CWaitCursor::CWaitCursor() : m_hOld(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
CWaitCursor::~CWaitCursor() { ::SetCursor(m_hOld ? m_hOld : ::LoadCursorA(nullptr, IDC_ARROW)); }
void CWaitCursor::Restore() { ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }

// ------------------------------------------------------------------ command UI
void CCmdUI::Enable(BOOL bOn) {
    // A menu item is addressed by its position. Otherwise the command's window is enabled or
    // disabled directly.
    if (m_pMenu) {
        ::EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        ::EnableWindow(m_pOther->m_hWnd, bOn);
    }
    // The flag is set in every case. DoUpdate reads it to tell that a handler called Enable.
    m_bEnableChanged = TRUE;
}
void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu) {
        ::CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        ::SendMessageA(m_pOther->m_hWnd, BM_SETCHECK, nCheck, 0);
    }
}
void CCmdUI::SetText(const char* lpszText) {
    if (m_pMenu) {
        UINT id = ::GetMenuItemID(m_pMenu, m_nIndex);
        // The check and gray state and the command ID are carried over, so only the text changes.
        UINT state = ::GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
        ::ModifyMenuA(m_pMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, id, lpszText);
    } else if (m_pOther) {
        ::SetWindowTextA(m_pOther->m_hWnd, lpszText);
    }
}
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    // The flag is cleared first so that DoUpdate can see whether the update handler called Enable.
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, nullptr);
    // Only an item that no update handler took, and that no handler enabled or disabled, gets the
    // automatic state.
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        // Enabled when a command handler exists, disabled otherwise.
        int probe = 0;
        // A non-null pHandlerInfo makes OnCmdMsg only report whether a command handler exists,
        // without calling it.
        BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &probe);
        Enable(hasHandler);
    }
    return handled;
}

// ------------------------------------------------------------------ handle maps and hooks
static std::map<HWND, CWnd*>& permanentMap() { return fw::ThreadState::get().m_permanent; }

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    if (!hWnd) return nullptr;
    auto& m = permanentMap();
    auto it = m.find(hWnd);
    return it == m.end() ? nullptr : it->second;
}

// Unknown handles get a temporary object that lives until DeleteTempMap. Callers must not keep the
// pointer past that point.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd)) return p;
    auto& temp = fw::ThreadState::get().m_temporary;
    auto it = temp.find(hWnd);
    if (it != temp.end()) return it->second;
    CWnd* p = new CWnd(hWnd);
    temp[hWnd] = p;
    return p;
}

void CWnd::DeleteTempMap() {
    auto& temp = fw::ThreadState::get().m_temporary;
    for (auto& kv : temp) {
        // The handle is cleared before delete, so the destructor's check finds no window to
        // destroy.
        kv.second->m_hWnd = nullptr;
        delete kv.second;
    }
    temp.clear();
}

BOOL CWnd::Attach(HWND hWnd) {
    if (!hWnd) return FALSE;
    m_hWnd = hWnd;
    // A handle maps to one object, and attaching a second object replaces the first in the map.
    permanentMap()[hWnd] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        auto& m = permanentMap();
        auto it = m.find(h);
        // The entry is removed only if it still points to this object, so detaching a stale object
        // does not unmap another one.
        if (it != m.end() && it->second == this) m.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) return FALSE;
    WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    // AfxWndProc is never saved as the original procedure, so DefWindowProc cannot call back into
    // itself.
    if (old != AfxWndProc) m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND h = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    // The saved procedure is put back only if one was saved, and the object is then detached.
    if (m_pfnSuper) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

CWnd::~CWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) {
        HWND h = m_hWnd;
        // The object destroys only a window it owns in the permanent map, and only on the thread
        // the window belongs to. AfxWndProc normally detaches during WM_NCDESTROY, and the second
        // check covers the case where it did not.
        if (::IsWindow(h) && ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId()) ::DestroyWindow(h);
        if (m_hWnd) Detach();
    }
}

static LRESULT CALLBACK cbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    fw::ThreadState& st = fw::ThreadState::get();
    if (code == HCBT_CREATEWND && st.m_pWndInit) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        CWnd* pWnd = st.m_pWndInit;
        // Only the first window created after AfxHookWindowCreate is attached. Clearing the
        // pointer keeps windows created later, such as children made during WM_CREATE, out of this
        // object.
        st.m_pWndInit = nullptr;
        pWnd->Attach(hWnd);
        // The procedure is replaced as the window is created and before its creation messages are
        // processed, so those messages reach the object.
        WNDPROC old = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
        if (old != AfxWndProc) pWnd->m_pfnSuper = old;
    }
    return ::CallNextHookEx(st.m_hHookOldCbtFilter, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* pWnd) {
    fw::ThreadState& st = fw::ThreadState::get();
    // The hook is installed once per thread and stays in place until AfxUnhookWindowCreate removes
    // it.
    if (!st.m_hHookOldCbtFilter)
        st.m_hHookOldCbtFilter = ::SetWindowsHookExA(WH_CBT, cbtFilterHook, nullptr, ::GetCurrentThreadId());
    st.m_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
    fw::ThreadState& st = fw::ThreadState::get();
    if (st.m_hHookOldCbtFilter) {
        ::UnhookWindowsHookEx(st.m_hHookOldCbtFilter);
        st.m_hHookOldCbtFilter = nullptr;
    }
    // A pointer still set means the hook never fired, so no window was attached.
    if (st.m_pWndInit) {
        st.m_pWndInit = nullptr;
        return FALSE;
    }
    return TRUE;
}

static AFX_UNEXPECTED_HANDLER g_pfnUnexpected = nullptr;

AFX_UNEXPECTED_HANDLER AfxSetUnexpectedHandler(AFX_UNEXPECTED_HANDLER pfnHandler) {
    AFX_UNEXPECTED_HANDLER old = g_pfnUnexpected;
    g_pfnUnexpected = pfnHandler;
    return old;
}

const MSG* AfxGetCurrentMessage() { return &fw::ThreadState::get().m_lastSentMsg; }

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    fw::ThreadState& st = fw::ThreadState::get();
    MSG old = st.m_lastSentMsg;
    // The previous current message is saved and restored around the handler, so nested sends leave
    // Default replaying the right message.
    st.m_lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {}};
    fw::HandlerScope handling(hWnd);
    // Any posted close that was kept for this window stops counting once the window receives
    // WM_CLOSE or is being destroyed.
    if (nMsg == WM_CLOSE || nMsg == WM_NCDESTROY) closeArrived(hWnd);
    LRESULT result = 0;
    try {
        if (nMsg == WM_NCDESTROY) {
            // The original procedure is read before the handler runs, because the handler may
            // detach the object.
            WNDPROC super = pWnd->m_pfnSuper;
            result = pWnd->WindowProc(nMsg, wParam, lParam);
            // The end of the main window ends the thread's message loop.
            CWinThread* pThread = AfxGetThread();
            if (pThread && pThread->m_pMainWnd == pWnd) {
                pThread->m_pMainWnd = nullptr;
                AfxPostQuitMessage(0);
            }
            if (CWnd::FromHandlePermanent(hWnd) == pWnd) {
                // The original procedure goes back only if AfxWndProc is still installed, so a
                // procedure set over it later is left alone.
                if (super && (WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == AfxWndProc)
                    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)super);
                pWnd->Detach();
                // PostNcDestroy comes after Detach and is the last call made on the object here.
                pWnd->PostNcDestroy();
            }
        } else {
            result = pWnd->WindowProc(nMsg, wParam, lParam);
        }
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        // A failure during WM_CREATE returns -1, so the window's creation fails.
        result = nMsg == WM_CREATE ? -1 : 0;
    } catch (...) {
        // Nothing may unwind through the system's window procedures.
        AFX_UNEXPECTED_HANDLER pfn = g_pfnUnexpected;
        // Without an unexpected handler, the program ends here.
        if (!pfn) std::terminate();
        pfn();
        result = nMsg == WM_CREATE ? -1 : 0;
    }
    // Every exception is caught above, so the previous message is always restored.
    st.m_lastSentMsg = old;
    return result;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM) {
    // Only WM_INITDIALOG is answered here. Every other message returns FALSE for the dialog
    // manager's default processing, because the object already sees messages through AfxWndProc.
    if (nMsg == WM_INITDIALOG) {
        CWnd* p = CWnd::FromHandlePermanent(hWnd);
        if (CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, p)) return pDlg->OnInitDialog();
        // TRUE lets the system give the focus to the first control.
        return TRUE;
    }
    return FALSE;
}

const char* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::map<std::string, CString> names;
    char name[128];
    // The class name is built from the instance, style, cursor, brush and icon, so the same
    // combination always maps to one class.
    wsprintfA(name, "Afx:%p:%x:%p:%p:%p", (void*)AfxGetInstanceHandle(), nClassStyle, (void*)hCursor,
              (void*)hbrBackground, (void*)hIcon);
    auto it = names.find(name);
    // The returned pointer comes from the CString kept in the map, so it stays valid for later
    // calls.
    if (it != names.end()) return it->second;
    WNDCLASSA wc{};
    // A class that is already registered under the name is reused. A failed registration throws.
    if (!::GetClassInfoA(AfxGetInstanceHandle(), name, &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        if (!::RegisterClassA(&wc)) AfxThrowResourceException();
    }
    return names[name] = CString(name);
}

HINSTANCE AfxFindResourceHandle(const char* lpszName, const char* lpszType) {
    HINSTANCE hRes = AfxGetResourceHandle();
    // The resource module is searched first, then the program's own instance.
    if (hRes && ::FindResourceA(hRes, lpszName, lpszType)) return hRes;
    return AfxGetInstanceHandle();
}

CWnd* AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

HWND AfxGetModalOwner(HWND hParent) {
    HWND h = hParent;
    if (!h) h = AfxGetMainWnd()->GetSafeHwnd();
    // Owners are top-level windows.
    while (h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    // Only when defaulting to the main window, and only if it is disabled, does the owner become
    // its last active popup that is visible and enabled, so that a new modal window stacks over
    // the one already up.
    if (!hParent && h && !::IsWindowEnabled(h)) {
        HWND popup = ::GetLastActivePopup(h);
        if (popup && popup != h && ::IsWindowVisible(popup) && ::IsWindowEnabled(popup)) h = popup;
    }
    return h;
}

// ------------------------------------------------------------------ windows
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // The default class takes double clicks, shows an arrow cursor, and paints the system window
    // colour.
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // Create always adds WS_CHILD, turns the rectangle into a position and size, and passes the ID
    // as the menu handle.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd->GetSafeHwnd(), (HMENU)(UINT_PTR)nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCTA cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // A window refused by PreCreateWindow still gets PostNcDestroy, just as a destroyed window
        // would.
        PostNcDestroy();
        return FALSE;
    }
    // The hook goes in immediately before the window is created, so the window attached is this
    // one.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // A window that was created and then failed (WM_CREATE returned -1) has already been through
    // its PostNcDestroy; the object must not be touched again.
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATEA lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    AfxHookWindowCreate(this);
    // The hook normally attaches the dialog's window. Messages reach AfxDlgProc only through the
    // dialog manager.
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(), AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hWnd) return FALSE;
    if (m_hWnd != hWnd) {
        // The dialog's window was not hooked (created on a path the hook missed): attach it now.
        SubclassWindow(hWnd);
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    // The object is detached later, when AfxWndProc handles WM_NCDESTROY.
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window hands the message to its original procedure.
    if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    // Default replays the message that AfxWndProc or SendMessageToDescendants recorded as current.
    const MSG& m = fw::ThreadState::get().m_lastSentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) {
            *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    // Any other message is looked up by its number alone, with code and ID 0.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message, 0, 0);
    // An entry with this signature is not called here, and the message goes to the default
    // procedure.
    if (!e || e->nSig == AfxSig_vwpl) return FALSE;
    *pResult = CallEntry(e, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    if (lParam) {
        CWnd* pChild = FromHandlePermanent(reinterpret_cast<HWND>(lParam));
        // The control's own object gets the command first as a reflected notification. If it
        // handles the command, the parent's routing does not run.
        if (pChild && pChild != this && pChild->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    // A command with no control and a code of 1 comes from an accelerator and is routed as a plain
    // command.
    if (!lParam && nCode == 1) nCode = CN_COMMAND;   // accelerator
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    // Notifications are looked up by their notification code and the sending control's ID.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_NOTIFY, pNMHDR->code, (UINT)pNMHDR->idFrom);
    if (!e) return FALSE;
    *pResult = CallEntry(e, 0, lParam);
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_COMMAND) return FALSE;
    // A reflected command is matched on its notification code with ID 0, so the entry's ID range
    // must include 0.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    if (!e) return FALSE;
    LRESULT r = CallEntry(e, wParam, lParam);
    if (pResult) *pResult = r;
    return TRUE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // The walk goes from the message's target up through its parents and stops after hWndStop. For
    // a key aimed at an edit control in a dialog, with the dialog as hWndStop, the edit control is
    // asked first and then the dialog.
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        if (hWnd == hWndStop) break;
    }
    return FALSE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

int CWnd::RunModalLoop(DWORD) {
    // EndModalLoop clears WF_CONTINUEMODAL to end the loop.
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    CWinThread* pThread = AfxGetThread();
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG peek;
    while (ContinueModal()) {
        // Idle processing runs while the queue is empty, with an idle count that rises each call.
        // Once OnIdle returns FALSE, it stops until the next message arrives. Without a thread
        // object, there is a single pass.
        while (bIdle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (pThread && !pThread->OnIdle(lIdleCount++)) bIdle = FALSE;
            if (!ContinueModal()) break;
            if (!pThread) bIdle = FALSE;
        }
        if (!ContinueModal()) break;
        BOOL ok;
        if (pThread) {
            ok = pThread->PumpMessage();
        } else {
            MSG msg;
            ok = ::GetMessageA(&msg, nullptr, 0, 0) > 0;
            if (ok) { ::TranslateMessage(&msg); ::DispatchMessageA(&msg); }
        }
        // A failed pump means WM_QUIT was taken, so it is posted again for the loop outside this
        // one.
        if (!ok) {
            ::PostQuitMessage(0);
            break;
        }
        bIdle = TRUE;
        lIdleCount = 0;
        // If the window is destroyed, the loop ends even though nothing ended it.
        if (!m_hWnd || !::IsWindow(m_hWnd)) break;
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageA(nullptr, WM_NULL, 0, 0);
    }
}

void CWnd::GetWindowText(CString& rString) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // The buffer holds the text and its terminator. ReleaseBuffer then trims to the first NUL in
    // case the text got shorter in between.
    char* p = rString.GetBuffer(n + 1);
    ::GetWindowTextA(m_hWnd, p, n + 1);
    rString.ReleaseBuffer();
}

BOOL CWnd::SetWindowPos(const CWnd* pInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // A null pInsertAfter passes a null handle, which is HWND_TOP.
    return ::SetWindowPos(m_hWnd, pInsertAfter ? pInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

// A RECT is two POINTs in a row, so both corners are converted.
void CWnd::ScreenToClient(RECT* r) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(r));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(r) + 1);
}
void CWnd::ClientToScreen(RECT* r) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(r));
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(r) + 1);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // In permanent-only mode, WindowProc is called directly, with the current message set so
        // that Default inside the handler replays it.
        if (!bOnlyPerm) {
            ::SendMessageA(h, message, wParam, lParam);
        } else if (CWnd* p = FromHandlePermanent(h)) {
            const MSG& cur = fw::ThreadState::get().m_lastSentMsg;
            MSG old = cur;
            fw::ThreadState::get().m_lastSentMsg = MSG{h, message, wParam, lParam, 0, {}};
            p->WindowProc(message, wParam, lParam);
            fw::ThreadState::get().m_lastSentMsg = old;
        }
        if (bDeep && ::GetWindow(h, GW_CHILD)) {
            // A stack object is used only to recurse. Its handle is cleared so that its destructor
            // leaves the window alone.
            CWnd tmp(h);
            tmp.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
            tmp.m_hWnd = nullptr;
        }
    }
}

CFrameWnd* CWnd::GetParentFrame() const {
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        if (CFrameWnd* f = DYNAMIC_DOWNCAST(CFrameWnd, FromHandlePermanent(h))) return f;
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
    // A window that is itself a frame starts the climb. The result is the outermost frame above
    // it.
    CFrameWnd* f = DYNAMIC_DOWNCAST(CFrameWnd, FromHandlePermanent(m_hWnd));
    if (!f) f = GetParentFrame();
    while (f) {
        CFrameWnd* up = f->GetParentFrame();
        if (!up) break;
        f = up;
    }
    return f;
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd, p;
    while ((p = ::GetParent(h)) != nullptr && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) h = p;
    return FromHandle(h);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetStyle();
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    // If nothing changes, it returns FALSE. A non-zero nFlags makes SetWindowPos apply the new
    // style, for example with SWP_FRAMECHANGED.
    if (style == newStyle) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, newStyle);
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD style = GetExStyle();
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle) return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, newStyle);
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT rc, area;
    ::GetWindowRect(m_hWnd, &rc);
    HWND hCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
    // A child window centres in its parent, a popup over its owner.
    if (!hCenter) hCenter = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (hCenter && ::IsWindowVisible(hCenter) && !::IsIconic(hCenter)) {
        ::GetWindowRect(hCenter, &area);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The window is centred on the area: with the area from 0 to 1000 and a width of 400, x = (0 +
    // 1000 - 400) / 2 = 300.
    POINT pt{(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
    if (GetStyle() & WS_CHILD) {
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
    } else {
        // Over an owner that reaches off the screen, the window stays on it.
        RECT work;
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // The position is clamped into the work area: a centred x of -50 becomes work.left.
        pt.x = std::max(work.left, std::min(pt.x, work.right - w));
        pt.y = std::max(work.top, std::min(pt.y, work.bottom - h));
    }
    ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(const char* lpszText, const char* lpszCaption, UINT nType) {
    return AfxShowMessageBox(m_hWnd, lpszText, lpszCaption, nType, 0);
}
