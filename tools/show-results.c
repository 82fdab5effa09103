/* Runs one search in a started Tessarin the way a user would, for the run command's screenshot:
   chooses every collection in the collection dialog, waits for the listing, types the word given
   on the command line into the form's first row and presses Search, then waits until the found
   documents are listed. Exit code 0 when documents are listed, 1 when that did not happen in
   time, 2 for a bad command line. */
#include <windows.h>
#include <string.h>
#include "remote-list.h"

enum { ID_TERM1 = 1022, ID_SEARCH = 1052, ID_RESULTS = 1055, ID_COLLECTIONS = 1021 };

static DWORD g_pid;
static HWND g_found;

static BOOL CALLBACK findMain(HWND h, LPARAM l) {
    char title[64];
    DWORD pid = 0;
    (void)l;
    GetWindowThreadProcessId(h, &pid);
    if (pid != g_pid || !IsWindowVisible(h) || GetWindow(h, GW_OWNER)) return TRUE;
    GetWindowTextA(h, title, sizeof title);
    if (strncmp(title, "Tessarin", 8) != 0) return TRUE;
    g_found = h;
    return FALSE;
}

static BOOL CALLBACK findTerm(HWND h, LPARAM l) {
    (void)l;
    if (GetDlgCtrlID(h) != ID_TERM1) return TRUE;
    g_found = h;
    return FALSE;
}

/* Whether the form is idle (its Search button reads as such and is enabled) with rows listed. */
static int listed(HWND form) {
    char text[32];
    HWND button = GetDlgItem(form, ID_SEARCH);
    GetWindowTextA(button, text, sizeof text);
    return strcmp(text, "&Search") == 0 && IsWindowEnabled(button) &&
           SendMessageA(GetDlgItem(form, ID_RESULTS), LVM_GETITEMCOUNT, 0, 0) > 0;
}

static int waitListed(HWND form, int seconds) {
    int i;
    for (i = 0; i < seconds * 10; ++i, Sleep(100))
        if (listed(form)) return 1;
    return 0;
}

int main(int argc, char** argv) {
    HWND dialog = NULL, main, form;
    DWORD_PTR result = 0;
    int i;
    if (argc != 2) return 2;
    for (i = 0; i < 600 && !dialog; ++i) {
        dialog = FindWindowA("#32770", "Open Collections");
        if (!dialog) Sleep(100);
    }
    if (!dialog) return 1;
    Sleep(300);
    GetWindowThreadProcessId(dialog, &g_pid);
    if (!remote_select_all(GetDlgItem(dialog, ID_COLLECTIONS))) return 1;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);

    EnumWindows(findMain, 0);
    main = g_found;
    if (!main) return 1;
    g_found = NULL;
    EnumChildWindows(main, findTerm, 0);
    if (!g_found) return 1;
    form = GetParent(g_found);
    if (!waitListed(form, 60)) return 1;

    SendMessageA(GetDlgItem(form, ID_TERM1), WM_SETTEXT, 0, (LPARAM)argv[1]);
    /* Sent, not posted: it returns once the search has ended. */
    SendMessageTimeoutA(form, WM_COMMAND, MAKEWPARAM(ID_SEARCH, BN_CLICKED), (LPARAM)GetDlgItem(form, ID_SEARCH),
                        SMTO_NORMAL, 60000, &result);
    if (!waitListed(form, 60)) return 1;
    Sleep(500);
    return 0;
}
