// The application object and threads: one application per module, registered in the module
// state when constructed, with the run loop, idle command-update, thread messages, document
// templates and the command line. Members that collide with the profile store's names
// (GetProfileInt...) stay out of it: the program's application object derives from both.
#pragma once
#include "fwmodule.h"
#include "fwobject.h"
#include "fwwnd.h"

class CDocTemplate;
class CDocument;
class CCommandLineInfo;

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    // A user-interface thread of its own: the class is created on that thread and runs it.
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam); }

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Hands a message without a window to this thread's map; TRUE when a handler took it.
    BOOL DispatchThreadMessageEx(MSG* pMsg);
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    MSG m_msgCur{};

private:
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
    static DWORD WINAPI threadEntry(LPVOID p);
    POINT m_ptCursorLast{};
    UINT m_nMsgLast = 0;
};

// Starts a worker thread running pfn(pParam); the object deletes itself when the thread ends
// unless m_bAutoDelete is cleared before it is resumed.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// The thread object of the calling thread: the application on its own thread.
CWinThread* AfxGetThread();

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitApplication() { return TRUE; }
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;

    // Context help: goes to the framework's help seam when a test set one.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Documents.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return (CDocTemplate*)m_templateList.GetNext(pos); }
    // Opens a document by name with the template that matches it best; an already open document
    // of that name is brought to the front instead.
    virtual CDocument* OpenDocumentFile(const char* lpszFileName);
    void CloseAllDocuments(BOOL bEndSession);
    BOOL SaveAllModified() { return TRUE; }

    // Start-up helpers.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    void LoadStdProfileSettings(UINT nMaxMRU = 4) { m_nMaxMRU = nMaxMRU; }
    BOOL Enable3dControls() { return TRUE; }
    BOOL Enable3dControlsStatic() { return TRUE; }
    void UnregisterShellFileTypes() {}

    // Standard commands.
    void OnFileNew();
    void OnAppExit();
    void OnFilePrintSetup();
    // Runs the print dialog with the printer chosen last (in print set-up or here) and keeps the
    // choice; the dialog's result.
    BOOL DoPrintDialog(PRINTDLGA* pPD);
    void OnHelp();
    void OnHelpFinder();
    void OnHelpIndex();

    DECLARE_MESSAGE_MAP()

    const char* m_pszAppName = nullptr;   // the program file's name without extension unless given
    const char* m_pszExeName = nullptr;
    const char* m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    UINT m_nMaxMRU = 0;

private:
    CString m_strAppName;
    CString m_strExeName;
    CPtrList m_templateList;
    HGLOBAL m_hDevMode = nullptr;
    HGLOBAL m_hDevNames = nullptr;
};

// The program's entry: initialises the application, runs InitInstance and the message loop,
// ExitInstance also when InitInstance fails. Returns the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
void AfxPostQuitMessage(int nExitCode);
// OLE for the process.
BOOL AfxOleInit();
