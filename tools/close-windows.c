/* Ends a program the way a user would: posts WM_CLOSE to the top-level windows of the process
   whose main window's title begins with the text on the command line, its dialogs first (a
   dialog takes WM_CLOSE as Cancel), then the main window. Exit code 0 when such a window was
   found. */
#include <windows.h>
#include <string.h>

static const char* g_prefix;
static HWND g_main;
static DWORD g_pid;

static BOOL CALLBACK findMain(HWND h, LPARAM l) {
    char title[256];
    (void)l;
    if (!IsWindowVisible(h) || GetWindow(h, GW_OWNER)) return TRUE;
    GetWindowTextA(h, title, sizeof title);
    if (strncmp(title, g_prefix, strlen(g_prefix)) != 0) return TRUE;
    g_main = h;
    return FALSE;
}

static BOOL CALLBACK closeDialogs(HWND h, LPARAM l) {
    char cls[64];
    DWORD pid = 0;
    (void)l;
    GetWindowThreadProcessId(h, &pid);
    if (pid != g_pid || h == g_main || !IsWindowVisible(h)) return TRUE;
    GetClassNameA(h, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0) PostMessageA(h, WM_CLOSE, 0, 0);
    return TRUE;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    g_prefix = argv[1];
    EnumWindows(findMain, 0);
    if (!g_main) return 1;
    GetWindowThreadProcessId(g_main, &g_pid);
    EnumWindows(closeDialogs, 0);
    Sleep(500);
    PostMessageA(g_main, WM_CLOSE, 0, 0);
    return 0;
}
