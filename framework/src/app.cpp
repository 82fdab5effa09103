#include "fwapp.h"

CWinApp::CWinApp(const char* lpszAppName) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    m_hInstance = state->m_hCurrentInstanceHandle;
    m_nThreadID = GetCurrentThreadId();

    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m_hInstance, path, MAX_PATH);
    CString file(path, static_cast<int>(n));
    file = file.Mid(file.ReverseFind('\\') + 1);
    int dot = file.ReverseFind('.');
    m_strExeName = dot >= 0 ? file.Left(dot) : file;
    m_pszExeName = m_strExeName;
    m_strAppName = lpszAppName ? CString(lpszAppName) : m_strExeName;
    m_pszAppName = m_strAppName;
    state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_pCurrentWinApp == this) {
        state->m_pCurrentWinApp = nullptr;
        state->m_lpszCurrentAppName = nullptr;
    }
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    if (fw::CallHelpHook(nCmd, dwData)) return;
    if (m_pszHelpFilePath) ::WinHelpA(GetActiveWindow(), m_pszHelpFilePath, nCmd, dwData);
}
