// Drives the dialogs that a modal call of the test's own thread shows. Each step waits for a new
// enabled dialog window of the thread (with the given title, when one is given) and acts on it
// from a timer of the thread, so it runs inside the dialog's own modal loop. A dialog that no
// step takes within a few seconds is cancelled and reported, so a test never hangs.
#pragma once
#include <windows.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

class ModalDriver {
public:
    using Step = std::function<void(HWND)>;
    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Adds a step for the next dialog; title null for any.
    ModalDriver& Then(const char* title, Step step);
    // Adds a step for a window shown before, once it is enabled again (a dialog it opened ended).
    ModalDriver& ThenBackOn(std::function<HWND()> window, Step step);
    // Steps not run yet, and what went wrong.
    size_t Pending() const { return m_steps.size() - m_next; }
    const std::vector<std::string>& Errors() const { return m_errors; }

    // Helpers for steps.
    static std::string Text(HWND hDlg, int nID);
    static void SetText(HWND hDlg, int nID, const char* text);   // sends EN_CHANGE as typing does
    static void Click(HWND hDlg, int nID);                         // posted: the step returns first
    static void ClickNow(HWND hDlg, int nID);                      // sent
    static bool Enabled(HWND hDlg, int nID) { return IsWindowEnabled(GetDlgItem(hDlg, nID)) != FALSE; }
    static bool Visible(HWND hDlg, int nID) { return (GetWindowLongA(GetDlgItem(hDlg, nID), GWL_STYLE) & WS_VISIBLE) != 0; }
    static bool Checked(HWND hDlg, int nID) { return SendDlgItemMessageA(hDlg, nID, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    static int Selection(HWND hDlg, int nID);   // of a combo box
    static void Select(HWND hDlg, int nID, int index);   // combo box, with CBN_SELCHANGE

private:
    struct Entry {
        std::string title;
        bool anyTitle;
        Step step;
        std::function<HWND()> window;   // set for a step on a known window
    };
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
    void onTick();
    std::vector<Entry> m_steps;
    size_t m_next = 0;
    std::set<HWND> m_handled;
    std::vector<std::string> m_errors;
    UINT_PTR m_timer = 0;
    DWORD m_lastProgress;
    ModalDriver* m_pPrevious;
};
