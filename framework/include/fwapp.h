// The application object: one per module, registered in the module state when constructed.
// The windowing issue grows this into the full run loop; keep members that collide with the
// profile store's names (GetProfileInt...) out of it: the program's application object derives
// from both.
#pragma once
#include "fwmodule.h"
#include "fwobject.h"

class CWinThread : public CObject {
public:
    CWinThread() = default;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run() { return ExitInstance(); }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
};

class CWinApp : public CWinThread {
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Context help: goes to the framework's help seam when a test set one.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    const char* m_pszAppName = nullptr;   // the program file's name without extension unless given
    const char* m_pszExeName = nullptr;
    const char* m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

private:
    CString m_strAppName;
    CString m_strExeName;
};
