// Drives the modal dialogs of this thread from inside their own message loops.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace dialogdriver {

inline std::function<void(HWND)>& pendingAction() {
    static std::function<void(HWND)> action;
    return action;
}

inline BOOL CALLBACK findDialog(HWND h, LPARAM l) {
    char cls[16];
    GetClassNameA(h, cls, sizeof cls);
    if (IsWindowVisible(h) && !strcmp(cls, "#32770")) {
        *reinterpret_cast<HWND*>(l) = h;
        return FALSE;
    }
    return TRUE;
}

inline void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dlg = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dlg));
    if (!dlg) return;
    KillTimer(nullptr, id);
    auto action = std::move(pendingAction());
    pendingAction() = nullptr;
    if (action) action(dlg);
}

} // namespace dialogdriver

// Runs the action on the first visible dialog of this thread once it shows.
inline void whenDialogShows(std::function<void(HWND)> action) {
    dialogdriver::pendingAction() = std::move(action);
    SetTimer(nullptr, 0, 50, dialogdriver::onTimer);
}

// The lines of a list box, of this process or another (whose texts come back as wide text).
inline std::vector<std::string> listBoxLines(HWND list) {
    std::vector<std::string> v;
    int n = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        wchar_t wide[200] = L"";
        SendMessageW(list, LB_GETTEXT, i, (LPARAM)wide);
        char buf[400] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr);
        v.push_back(buf);
    }
    return v;
}

// The text of a control, of this process or another: asked of the control itself.
inline std::string controlTextOf(HWND h) {
    char buf[1024] = "";
    SendMessageA(h, WM_GETTEXT, sizeof buf, (LPARAM)buf);
    return buf;
}

// In the category dialog, chooses a value of a category the way the user does: the category,
// the value, Add.
inline void chooseCategoryValue(HWND dlg, int category, const char* value) {
    const int kCombo = 1032, kValues = 1021, kAdd = 1033;
    HWND combo = GetDlgItem(dlg, kCombo);
    SendMessageA(combo, CB_SETCURSEL, category, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE), (LPARAM)combo);
    HWND values = GetDlgItem(dlg, kValues);
    SendMessageA(values, LB_SETCURSEL, SendMessageA(values, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)value), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kAdd, BN_CLICKED), (LPARAM)GetDlgItem(dlg, kAdd));
}

// Handles this thread's messages until done() holds, at most ms (the work a window does on a
// thread of its own ends with a message to it); whether it came to hold.
inline bool pumpUntil(const std::function<bool()>& done, DWORD ms = 120000) {
    for (DWORD start = GetTickCount(); !done();) {
        if (GetTickCount() - start > ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}
