/*
 * Scripts modal dialogs for tests. While a ModalDriver lives, a 30 ms thread timer scans this
 * thread's visible, enabled standard dialogs and hands each match to the next queued step, in
 * order. Then matches a step by title, or any title when given null. ThenBackOn waits for a window
 * returned by a callback. Drivers nest through a thread-local pointer that the destructor
 * restores. The static helpers change controls and send the notifications a real user's action
 * would cause.
 */
#include "ModalDriver.h"
#include <algorithm>

namespace {
// The innermost live driver on this thread; the window-less timer callback reaches it only through
// this pointer.
thread_local ModalDriver* t_driver = nullptr;

struct Search {
    std::vector<HWND> dialogs;
};
BOOL CALLBACK collect(HWND h, LPARAM l) {
    char cls[16];
    GetClassNameA(h, cls, sizeof cls);
    // "#32770" is the standard dialog class name, which fits the 16-byte buffer.
    if (strcmp(cls, "#32770") == 0 && IsWindowVisible(h) && IsWindowEnabled(h)) reinterpret_cast<Search*>(l)->dialogs.push_back(h);
    return TRUE;
}
std::vector<HWND> enabledDialogs() {
    Search s;
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&s));
    return s.dialogs;
}
} // namespace

// The timeout counts from construction. The timer fires from any message loop on this thread,
// modal loops included.
ModalDriver::ModalDriver() : m_lastProgress(GetTickCount()), m_pPrevious(t_driver) {
    t_driver = this;
    m_timer = SetTimer(nullptr, 0, 30, tick);
}

ModalDriver::~ModalDriver() {
    KillTimer(nullptr, m_timer);
    t_driver = m_pPrevious;
}

ModalDriver& ModalDriver::Then(const char* title, Step step) {
    m_steps.push_back({title ? title : "", title == nullptr, std::move(step), nullptr});
    return *this;
}

ModalDriver& ModalDriver::ThenBackOn(std::function<HWND()> window, Step step) {
    m_steps.push_back({"", true, std::move(step), std::move(window)});
    return *this;
}

void CALLBACK ModalDriver::tick(HWND, UINT, UINT_PTR, DWORD) {
    if (t_driver) t_driver->onTick();
}

void ModalDriver::onTick() {
    std::vector<HWND> dialogs = enabledDialogs();
    // A pending ThenBackOn step blocks titled steps and the timeout until its window is up and
    // enabled again.
    if (m_next < m_steps.size() && m_steps[m_next].window) {
        HWND h = m_steps[m_next].window();
        if (h && std::find(dialogs.begin(), dialogs.end(), h) != dialogs.end()) {
            // The step is copied and m_next advanced before the call, since a step that opens
            // another modal re-enters onTick.
            Step step = m_steps[m_next].step;
            ++m_next;
            m_lastProgress = GetTickCount();
            step(h);
        }
        return;
    }
    for (HWND h : dialogs) {
        // A dialog that has been taken once is never offered to a later step.
        if (m_handled.count(h)) continue;
        if (m_next < m_steps.size()) {
            const Entry& e = m_steps[m_next];
            char title[256] = "";
            GetWindowTextA(h, title, sizeof title);
            // Only the next step is tried; a dialog with another title is passed over, not failed.
            if (!e.anyTitle && e.title != title) continue;
            m_handled.insert(h);
            Step step = e.step;
            ++m_next;
            m_lastProgress = GetTickCount();
            step(h);
            return;
        }
    }
    // Nothing to do for the dialog that is up: after a while it is cancelled, once.
    if (!dialogs.empty() && GetTickCount() - m_lastProgress > 8000) {
        HWND h = dialogs.back();
        char title[256] = "";
        GetWindowTextA(h, title, sizeof title);
        m_errors.push_back(std::string("no step took the dialog \"") + title + "\"");
        // Marked as handled so the step loop skips it. Resetting m_lastProgress gives any further
        // stuck dialog another 8 seconds.
        m_handled.insert(h);
        m_lastProgress = GetTickCount();
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)GetDlgItem(h, IDCANCEL));
    }
}

std::string ModalDriver::Text(HWND hDlg, int nID) {
    char buf[1024] = "";
    GetDlgItemTextA(hDlg, nID, buf, sizeof buf);
    return buf;
}

void ModalDriver::SetText(HWND hDlg, int nID, const char* text) {
    HWND hEdit = GetDlgItem(hDlg, nID);
    SetWindowTextA(hEdit, text);
    // A multi-line edit tells its parent of typing, but not of a text set this way.
    if (GetWindowLongA(hEdit, GWL_STYLE) & ES_MULTILINE)
        SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, EN_CHANGE), (LPARAM)hEdit);
}

void ModalDriver::Click(HWND hDlg, int nID) {
    // Posted, so the step returns first and the click runs later inside the dialog's own loop;
    // ClickNow sends instead.
    PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, nID));
}

void ModalDriver::ClickNow(HWND hDlg, int nID) {
    HWND hButton = GetDlgItem(hDlg, nID);
    // A radio button or check box changes its state on a real click.
    LONG type = GetWindowLongA(hButton, GWL_STYLE) & BS_TYPEMASK;
    if (type == BS_AUTORADIOBUTTON) {
        // Walks the group until it wraps back to the button, unchecking every other member.
        for (HWND h = GetNextDlgGroupItem(hDlg, hButton, FALSE); h && h != hButton; h = GetNextDlgGroupItem(hDlg, h, FALSE))
            SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(hButton, BM_SETCHECK, BST_CHECKED, 0);
    } else if (type == BS_AUTOCHECKBOX) {
        SendMessageA(hButton, BM_SETCHECK, SendMessageA(hButton, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hButton);
}

// Returns CB_ERR when nothing is selected.
int ModalDriver::Selection(HWND hDlg, int nID) { return (int)SendDlgItemMessageA(hDlg, nID, CB_GETCURSEL, 0, 0); }

void ModalDriver::Select(HWND hDlg, int nID, int index) {
    SendDlgItemMessageA(hDlg, nID, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL sends no notification, so CBN_SELCHANGE is sent here.
    SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, CBN_SELCHANGE), (LPARAM)GetDlgItem(hDlg, nID));
}
