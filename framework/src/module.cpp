/*
 * Gives each module that links the framework its own state record (instance handle, resource
 * handle, application object, name), filled in on first access, and builds string loading and
 * message boxes on it. The message-box, help and clock hooks sit behind one mutex; each caller
 * copies the hook under the lock and calls the copy after the lock is released. A message box goes
 * to the hook if one is set, otherwise to standard error when an environment switch is on,
 * otherwise to a real modal box. While the program is closing, and on standard error, a default
 * answer is returned in place of the user's.
 */
#include "fwmodule.h"
#include "fwwnd.h"
#include <cstdio>
#include <cstdlib>
#include <mutex>

// One instance per module: the framework is linked statically into each of them.
static AFX_MODULE_STATE g_moduleState;

// Asks for the module that contains this function's own code, so each module gets its own handle;
// the unchanged-refcount flag means the handle is not to be freed.
HMODULE AfxGetThisModule() {
    HMODULE h = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&AfxGetThisModule), &h);
    return h;
}

AFX_MODULE_STATE* AfxGetModuleState() {
    // The instance handle is filled in on the first call only; the resource handle takes the same
    // value only if nothing set it before.
    if (!g_moduleState.m_hCurrentInstanceHandle) {
        g_moduleState.m_hCurrentInstanceHandle = AfxGetThisModule();
        if (!g_moduleState.m_hCurrentResourceHandle)
            g_moduleState.m_hCurrentResourceHandle = g_moduleState.m_hCurrentInstanceHandle;
    }
    return &g_moduleState;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
// Never returns null: an unset name gives an empty string.
const char* AfxGetAppName() {
    const char* p = AfxGetModuleState()->m_lpszCurrentAppName;
    return p ? p : "";
}
HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE h) { AfxGetModuleState()->m_hCurrentResourceHandle = h; }

// Returns the number of characters copied. When the string is in neither table, it returns 0 with
// the buffer emptied; a null or zero-size buffer returns 0 and is left untouched.
int AfxLoadString(UINT nID, char* lpszBuf, UINT nMaxBuf) {
    if (!lpszBuf || nMaxBuf == 0) return 0;
    // A language library holds the texts the user reads; the texts the module itself needs (its
    // request formats, registry places) stay in the module's own table, so a string the library
    // lacks is looked up there, as the other resources are.
    HINSTANCE hRes = AfxGetResourceHandle();
    int n = LoadStringA(hRes, nID, lpszBuf, static_cast<int>(nMaxBuf));
    HINSTANCE hInst = AfxGetInstanceHandle();
    // The second lookup runs only when the instance differs from the resource handle, so the same
    // table is not searched twice.
    if (n <= 0 && hInst && hInst != hRes) n = LoadStringA(hInst, nID, lpszBuf, static_cast<int>(nMaxBuf));
    if (n <= 0) { lpszBuf[0] = '\0'; return 0; }
    return n;
}

namespace fw {
namespace {
std::mutex g_hookMutex;
MessageBoxHook g_msgHook;
HelpHook g_helpHook;
ClockHook g_clockHook;

// Any non-empty value other than "0" turns the switch on.
bool messagesToStderr() {
    const char* v = getenv(kMessagesToStderrVar);
    return v && *v && strcmp(v, "0") != 0;
}
} // namespace

// Passing an empty function removes the hook, since the message box tests it before calling.
void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_msgHook = std::move(hook);
}

// The answer given when no user is asked: Cancel where offered, No for yes/no, Abort for
// abort/retry/ignore, OK otherwise. Only the button bits count: MB_YESNOCANCEL | MB_ICONQUESTION
// masks to MB_YESNOCANCEL and gives IDCANCEL.
int DefaultUnattendedAnswer(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: case MB_RETRYCANCEL: case MB_YESNOCANCEL: case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

void SetHelpHook(HelpHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_helpHook = std::move(hook);
}

// Returns false and calls nothing when no help hook is set.
bool CallHelpHook(UINT nCmd, DWORD_PTR dwData) {
    HelpHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_helpHook;
    }
    if (!hook) return false;
    hook(nCmd, dwData);
    return true;
}

void SetClockHook(ClockHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_clockHook = std::move(hook);
}

DWORD TickCount() {
    ClockHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_clockHook;
    }
    // The hook's time replaces GetTickCount whenever a clock hook is set.
    return hook ? hook() : GetTickCount();
}
} // namespace fw

int AfxShowMessageBox(HWND hWndOwner, const char* lpszText, const char* lpszCaption, UINT nType, UINT nIDPrompt) {
    // The program is ending once the stack has unwound: a new box would only hold it up.
    if (fw::IsProgramClosing()) return fw::DefaultUnattendedAnswer(nType);
    // The prompt ID travels with the text so that the hook and the standard-error line can
    // identify the message; it is 0 when the text was passed directly.
    fw::MessageBoxCall call{nIDPrompt, CString(lpszText), nType};
    fw::MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(fw::g_hookMutex);
        hook = fw::g_msgHook;
    }
    // The hook's return value is the answer; no box is shown and nothing is written.
    if (hook) return hook(call);
    if (fw::messagesToStderr()) {
        CString line;
        line.Format("message %u: %s\n", nIDPrompt, lpszText ? lpszText : "");
        fputs(line, stderr);
        fflush(stderr);
        return fw::DefaultUnattendedAnswer(nType);
    }
    // An empty caption becomes the application name, and a missing owner becomes the active
    // window.
    if (!lpszCaption || !*lpszCaption) lpszCaption = AfxGetAppName();
    if (!hWndOwner) hWndOwner = GetActiveWindow();
    fw::ModalScope modal;
    return MessageBoxA(hWndOwner, lpszText ? lpszText : "", lpszCaption, nType);
}

// The help ID is ignored, and the prompt ID passed on is 0.
int AfxMessageBox(const char* lpszText, UINT nType, UINT /*nIDHelp*/) {
    return AfxShowMessageBox(nullptr, lpszText, nullptr, nType, 0);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT /*nIDHelp*/) {
    CString text;
    text.LoadString(nIDPrompt);
    // The resource ID goes along with its loaded text.
    return AfxShowMessageBox(nullptr, text, nullptr, nType, nIDPrompt);
}
