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
class PrintJob;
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
    std::vector<HWND> m_closesKept;        // closes that wait for the last of them to end
    std::vector<HWND> m_closesPosted;      // kept closes posted once their waits ended, until their window has them
    std::vector<PumpingWait*> m_waits;     // the pumping waits under way, innermost last
    // The modal states and pumping waits under way, each with the number of window handlers
    // that were running when it began (the handlers it returns into).
    struct WaitBegun {
        const void* wait;
        size_t handlers;
    };
    std::vector<WaitBegun> m_waitsBegun;
    std::vector<HWND> m_handling;          // windows whose message handlers run, innermost last
    HWND m_hWaitOwner = nullptr;           // the window named by the innermost WaitOwner
    PrintJob* m_pPrintJob = nullptr;       // the print job under way (its abort procedure's)
    static ThreadState& get();
};

// For the length of a block, a handler of the window runs on the thread: a message it was sent,
// or a command routed through it. What waits meanwhile returns into it.
class HandlerScope {
public:
    explicit HandlerScope(HWND hWnd) : m_st(ThreadState::get()) { m_st.m_handling.push_back(hWnd); }
    ~HandlerScope() { m_st.m_handling.pop_back(); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
private:
    ThreadState& m_st;
};
} // namespace fw
