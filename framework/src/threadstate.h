// Per-thread state of the framework: handle maps, the creation hook, the message being handled,
// the wait cursor and the modal state.
#pragma once
#include <windows.h>
#include <map>
#include <vector>

class CWnd;
class CWinThread;

namespace fw {
class PumpingWait;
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
    int m_nModalDepth = 0;                 // modal states and pumping waits under way
    std::vector<HWND> m_closesKept;        // closes that wait for the last of them to end
    std::vector<PumpingWait*> m_waits;     // the pumping waits under way, innermost last
    HWND m_hWaitOwner = nullptr;           // the window named by the innermost WaitOwner
    static ThreadState& get();
};
} // namespace fw
