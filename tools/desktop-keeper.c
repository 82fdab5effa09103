/* Keeps the Wine desktop of a test run alive: it holds one hidden window until the wineserver
   ends it. Without it the desktop process quits when idle and the next program that opens a
   window starts a new one, which inherits that program's standard streams. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE hPrev, LPSTR lpCmdLine, int nCmdShow) {
    (void)hPrev;
    (void)nCmdShow;
    HWND hWnd = CreateWindowExA(0, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL, hInst, NULL);
    if (!hWnd) return 1;
    /* Tell the caller the desktop is up: create the file named on the command line. */
    if (lpCmdLine && *lpCmdLine) {
        HANDLE h = CreateFileA(lpCmdLine, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
