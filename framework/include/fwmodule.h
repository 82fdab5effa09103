// Module state: every module (program, DLL, plug-in) that links the framework has its own
// application object, instance handle and resource handle. Plus the framework's test seams.
#pragma once
#include <windows.h>
#include <functional>
#include "fwstring.h"

class CWinApp;

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;   // this module
    HINSTANCE m_hCurrentResourceHandle = nullptr;   // where string tables, dialogs and menus come from
    const char* m_lpszCurrentAppName = nullptr;
};

AFX_MODULE_STATE* AfxGetModuleState();
CWinApp* AfxGetApp();
const char* AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module that this copy of the framework is linked into.
HMODULE AfxGetThisModule();

// Loads string-table entry nID from the resource handle; 0 when it has none.
int AfxLoadString(UINT nID, char* lpszBuf, UINT nMaxBuf = 256);

// Message boxes. Every box the system shows goes through here, so a test can read what would
// have been shown and script the answer. nIDPrompt is the string-table number, 0 for a text.
int AfxMessageBox(const char* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
int AfxShowMessageBox(HWND hWndOwner, const char* lpszText, const char* lpszCaption, UINT nType,
                      UINT nIDPrompt = 0);

namespace fw {

struct MessageBoxCall {
    UINT id;          // string-table number, 0 for a plain text
    CString text;
    UINT flags;       // MB_ flags as given
};

// Seam: with a hook set, no box is shown; the hook's answer is returned instead.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);
// The answer an unattended run gives: Cancel or No where the box offers them, OK otherwise.
int DefaultUnattendedAnswer(UINT flags);
// Environment variable that switches the whole process to unattended boxes on standard error.
constexpr const char* kMessagesToStderrVar = "TESSARIN_MESSAGES_TO_STDERR";

// Seam: help calls (command and context) are handed to the hook instead of the help system.
using HelpHook = std::function<void(UINT nCmd, DWORD_PTR dwData)>;
void SetHelpHook(HelpHook hook);
// True when a hook took the call.
bool CallHelpHook(UINT nCmd, DWORD_PTR dwData);

// Seam: the clock in milliseconds (GetTickCount unless a test sets one).
using ClockHook = std::function<DWORD()>;
void SetClockHook(ClockHook hook);
DWORD TickCount();

} // namespace fw
