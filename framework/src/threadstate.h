// Per-thread state of the framework: handle maps, the creation hook, the message being handled,
// the wait cursor and the modal state.
#pragma once
#include <windows.h>
#include <map>

class CWnd;
class CWinThread;

namespace fw {
struct ThreadState {
    std::map<HWND, CWnd*> m_permanent;
    std::map<HWND, CWnd*> m_temporary;
    CWnd* m_pWndInit = nullptr;
    HHOOK m_hHookOldCbtFilter = nullptr;
    HHOOK m_hHookOldMsgFilter = nullptr;
    MSG m_lastSentMsg{};
    CWinThread* m_pThread = nullptr;
    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitRestore = nullptr;
    int m_nModalDepth = 0;
    HWND m_hWndCloseKept = nullptr;   // a close that waits for the modal state's end
    static ThreadState& get();
};
} // namespace fw
