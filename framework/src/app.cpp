/*
 * Runs the program's threads and its application object: a thread is started suspended, then runs
 * either a worker function or InitInstance, Run and ExitInstance, and AfxWinMain drives the
 * application the same way. Run alternates an idle phase (OnIdle with a rising count while the
 * queue is empty) with PumpMessage, which gives each message to PreTranslateMessage before
 * translating and dispatching it. fw::ThreadState holds the state shared across these calls: the
 * current CWinThread and the message-filter hook installed for it. The application also owns the
 * document templates and picks one by match confidence when opening a file, and it turns the
 * parsed command line into a shell command.
 */
#include "fwapp.h"
#include "fwdoc.h"
#include "threadstate.h"
#include <commdlg.h>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// Messages without a window that reach a system modal loop (message boxes, menus) still go to
// the thread's handlers.
LRESULT CALLBACK msgFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    // Only messages with no window are offered to the thread's map; a negative code, or an
    // unhandled message, must still reach CallNextHookEx.
    fw::ThreadState& st = fw::ThreadState::get();
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && pMsg && !pMsg->hwnd && st.m_pThread && pMsg->message != WM_NULL) {
        // A nonzero return from a WH_MSGFILTER hook tells the system's modal loop that the message
        // was handled.
        if (st.m_pThread->DispatchThreadMessageEx(pMsg)) return TRUE;
    }
    return ::CallNextHookEx(st.m_hHookOldMsgFilter, code, wParam, lParam);
}

// Installs the hook at most once per thread state; a later call only changes which thread object
// receives the messages.
void installMsgFilter(CWinThread* pThread) {
    fw::ThreadState& st = fw::ThreadState::get();
    st.m_pThread = pThread;
    if (!st.m_hHookOldMsgFilter)
        st.m_hHookOldMsgFilter = ::SetWindowsHookExA(WH_MSGFILTER, msgFilterHook, nullptr, ::GetCurrentThreadId());
}

void removeMsgFilter() {
    fw::ThreadState& st = fw::ThreadState::get();
    // Clearing both fields means a later installMsgFilter installs a fresh hook instead of reusing
    // a released handle.
    if (st.m_hHookOldMsgFilter) ::UnhookWindowsHookEx(st.m_hHookOldMsgFilter);
    st.m_hHookOldMsgFilter = nullptr;
    st.m_pThread = nullptr;
}

} // namespace

// ------------------------------------------------------------------ threads
CWinThread::CWinThread() = default;
CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread) ::CloseHandle(m_hThread);
    fw::ThreadState& st = fw::ThreadState::get();
    // Clears the thread state only when it still names this object, so that no dangling pointer is
    // left behind.
    if (st.m_pThread == this) st.m_pThread = nullptr;
}

// A worker function, when given, replaces the whole InitInstance, Run and ExitInstance sequence,
// and the message-filter hook is installed only for the UI path.
DWORD WINAPI CWinThread::threadEntry(LPVOID p) {
    CWinThread* pThread = static_cast<CWinThread*>(p);
    fw::ThreadState::get().m_pThread = pThread;
    UINT code;
    if (pThread->m_pfnThreadProc) {
        code = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
    } else {
        installMsgFilter(pThread);
        // If InitInstance fails, the exit code comes from ExitInstance and Run is never entered.
        code = pThread->InitInstance() ? (UINT)pThread->Run() : (UINT)pThread->ExitInstance();
        removeMsgFilter();
    }
    fw::ThreadState::get().m_pThread = nullptr;
    CWnd::DeleteTempMap();
    // The exit code was saved before this point, so pThread is not used after an auto-delete.
    if (pThread->m_bAutoDelete) delete pThread;
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // The thread always starts suspended. Otherwise it could finish and delete an auto-delete
    // object before ::CreateThread had stored m_hThread and m_nThreadID in it.
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, threadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread) return FALSE;
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
    return TRUE;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
    // Kept suspended until the priority is set, so the function never runs at the default
    // priority; it resumes only if the caller did not ask for suspension.
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return nullptr;
    }
    ::SetThreadPriority(pThread->m_hThread, nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
    return pThread;
}

// Falls back to the application object only on the thread recorded in its m_nThreadID; any other
// thread with no thread object gets null.
CWinThread* AfxGetThread() {
    CWinThread* p = fw::ThreadState::get().m_pThread;
    if (p) return p;
    CWinApp* app = AfxGetApp();
    return (app && app->m_nThreadID == ::GetCurrentThreadId()) ? app : nullptr;
}

int CWinThread::ExitInstance() {
    // When GetMessage ended the loop, m_msgCur holds the WM_QUIT, whose wParam is the code passed
    // to PostQuitMessage.
    return (int)m_msgCur.wParam;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), pMsg->message, 0, 0);
    // Only entries with the thread-message signature are called, so a window-message entry for the
    // same number is never invoked here.
    if (!e || e->nSig != AfxSig_vwpl) return FALSE;
    CallEntry(e, pMsg->wParam, pMsg->lParam);
    return TRUE;
}

// Order: thread-message handlers for windowless messages first, then each window from the target
// up to the main window, then the floating-bar case.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
    CWnd* pMainWnd = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMainWnd->GetSafeHwnd(), pMsg)) return TRUE;
    // A message for a window outside the main window (a floating bar, a modeless window) still
    // gives the main window its accelerators.
    if (pMainWnd && pMainWnd->m_hWnd && pMsg->hwnd && !::IsChild(pMainWnd->m_hWnd, pMsg->hwnd) && pMsg->hwnd != pMainWnd->m_hWnd) {
        HWND top = pMsg->hwnd;
        while (::GetParent(top) && (::GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD)) top = ::GetParent(top);
        // Requiring the main window to be enabled keeps its accelerators from firing while a modal
        // dialog has disabled it.
        if (::IsWindowEnabled(pMainWnd->m_hWnd) && CWnd::FromHandlePermanent(top) &&
            CWnd::FromHandlePermanent(top)->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::PumpMessage() {
    // GetMessage returns 0 for WM_QUIT and -1 on error; both end the loop.
    if (::GetMessageA(&m_msgCur, nullptr, 0, 0) <= 0) return FALSE;
    // A windowless WM_NULL only wakes the loop and is neither pre-translated nor dispatched.
    if (m_msgCur.message != WM_NULL || m_msgCur.hwnd) {
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessageA(&m_msgCur);
        }
    }
    return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A repeat mouse move at the same point with the same message does not restart idle
        // processing, so a steady cursor cannot keep the idle updates running.
        if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast) return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118 /* caret blink */ && pMsg->message != WM_TIMER;
}

// The idle count selects the work. At 0 it sends command-UI updates to a visible main window and
// its permanent descendants; at 1 it frees the temporary handle objects. Returning TRUE only for 0
// means Run calls OnIdle(0), then OnIdle(1), and then stops until an idle-worthy message arrives.
BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWnd* pMainWnd = GetMainWnd();
        if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible()) {
            pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else if (lCount == 1) {
        CWnd::DeleteTempMap();
    }
    return lCount < 1;
}

int CWinThread::Run() {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG peek;
    for (;;) {
        // Idle work runs only while the queue is empty; a message arriving mid-idle ends the phase
        // and leaves lIdleCount where it was.
        while (bIdle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++)) bIdle = FALSE;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            // Only idle-worthy messages reset the count to 0, so paint and timer traffic does not
            // repeat the update pass.
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

// ------------------------------------------------------------------ the application
BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* lpszAppName) {
    // The constructor runs before AfxWinMain, so the module state must already point at this
    // object for AfxGetApp to find it.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_pCurrentWinApp = this;
    m_hInstance = state->m_hCurrentInstanceHandle;
    m_nThreadID = GetCurrentThreadId();

    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m_hInstance, path, MAX_PATH);
    CString file(path, static_cast<int>(n));
    // Strips the directory and the extension: for example "C:\Apps\Edit.exe" becomes "Edit.exe"
    // and then "Edit". With no backslash, ReverseFind gives -1 and Mid(0) keeps the whole name.
    file = file.Mid(file.ReverseFind('\\') + 1);
    int dot = file.ReverseFind('.');
    m_strExeName = dot >= 0 ? file.Left(dot) : file;
    m_pszExeName = m_strExeName;
    m_strAppName = lpszAppName ? CString(lpszAppName) : m_strExeName;
    m_pszAppName = m_strAppName;
    state->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp() {
    while (!m_templateList.IsEmpty()) delete (CDocTemplate*)m_templateList.RemoveHead();
    if (m_hDevMode) ::GlobalFree(m_hDevMode);
    if (m_hDevNames) ::GlobalFree(m_hDevNames);
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_pCurrentWinApp == this) {
        state->m_pCurrentWinApp = nullptr;
        state->m_lpszCurrentAppName = nullptr;
    }
}

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

int CWinApp::Run() {
    // Without a main window nothing would ever post WM_QUIT, so one is queued and Run returns at
    // once.
    if (!m_pMainWnd) AfxPostQuitMessage(0);
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    // A help hook that takes the request stops WinHelp from being called.
    if (fw::CallHelpHook(nCmd, dwData)) return;
    if (m_pszHelpFilePath) ::WinHelpA(m_pMainWnd->GetSafeHwnd(), m_pszHelpFilePath, nCmd, dwData);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName) {
    CDocTemplate* pBest = nullptr;
    CDocTemplate::Confidence best = CDocTemplate::noAttempt;
    CDocument* pOpen = nullptr;
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        CDocument* pMatch = nullptr;
        CDocTemplate::Confidence c = pTemplate->MatchDocType(lpszFileName, pMatch);
        // The comparison is strict, so among equal confidences the first template wins. A match on
        // an already open document stops the search, since nothing ranks higher.
        if (c > best) {
            best = c;
            pBest = pTemplate;
            pOpen = pMatch;
        }
        if (c == CDocTemplate::yesAlreadyOpen) break;
    }
    // An already open document is not loaded again; the frame of its first view is brought forward
    // instead.
    if (pOpen) {
        // Bring the open document's window to the front.
        POSITION vpos = pOpen->GetFirstViewPosition();
        if (vpos) {
            CView* pView = pOpen->GetNextView(vpos);
            if (CFrameWnd* pFrame = pView->GetParentFrame()) pFrame->ActivateFrame();
        }
        return pOpen;
    }
    return pBest ? pBest->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos) GetNextDocTemplate(pos)->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew() {
    // The templates that offer a new document (a non-empty new-file name); the first is used.
    POSITION pos = GetFirstDocTemplatePosition();
    while (pos) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        CString name;
        // Templates whose new-file name is missing or empty are skipped; only the first one that
        // qualifies creates a document.
        if (pTemplate->GetDocString(name, CDocTemplate::fileNewName) && !name.IsEmpty()) {
            pTemplate->OpenDocumentFile(nullptr);
            return;
        }
    }
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

BOOL CWinApp::DoPrintDialog(PRINTDLGA* pPD) {
    // The dialog receives the application's handles and may replace them. Whatever it leaves, even
    // after a cancel, becomes the application's.
    pPD->hDevMode = m_hDevMode;
    pPD->hDevNames = m_hDevNames;
    fw::ModalScope modal;
    BOOL ok = ::PrintDlgA(pPD);
    m_hDevMode = pPD->hDevMode;
    m_hDevNames = pPD->hDevNames;
    return ok;
}

void CWinApp::OnFilePrintSetup() {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = m_pMainWnd->GetSafeHwnd();
    pd.hDevMode = m_hDevMode;
    pd.hDevNames = m_hDevNames;
    pd.Flags = PD_PRINTSETUP;
    // The ModalScope keeps closes that arrive while the system dialog runs; the handles are taken
    // over only when the dialog succeeds.
    fw::ModalScope modal;
    if (::PrintDlgA(&pd)) {
        m_hDevMode = pd.hDevMode;
        m_hDevNames = pd.hDevNames;
    }
}

void CWinApp::OnHelp() { WinHelp(0, HELP_CONTENTS); }
void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }

// Flags are matched case-insensitively, and unknown flags are ignored. The first plain parameter
// is the file; after /pt, the next ones fill printer, driver and port in that order. For example,
// "/pt a.doc P D X" gives file a.doc, printer P, driver D, port X.
void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag) {
        if (lstrcmpiA(pszParam, "pt") == 0) m_nShellCommand = FilePrintTo;
        else if (lstrcmpiA(pszParam, "p") == 0) m_nShellCommand = FilePrint;
        else if (lstrcmpiA(pszParam, "Unregister") == 0 || lstrcmpiA(pszParam, "Unregserver") == 0) m_nShellCommand = AppUnregister;
        else if (lstrcmpiA(pszParam, "dde") == 0) m_nShellCommand = FileDDE;
        else if (lstrcmpiA(pszParam, "Embedding") == 0) { m_bRunEmbedded = TRUE; m_bShowSplash = FALSE; }
        else if (lstrcmpiA(pszParam, "Automation") == 0) { m_bRunAutomated = TRUE; m_bShowSplash = FALSE; }
    } else if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
    } else if (m_nShellCommand == FilePrintTo) {
        if (m_strPrinterName.IsEmpty()) m_strPrinterName = pszParam;
        else if (m_strDriverName.IsEmpty()) m_strDriverName = pszParam;
        else if (m_strPortName.IsEmpty()) m_strPortName = pszParam;
    }
    // A file name turns the default new-document command into opening it.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    // argv[0], the program itself, is skipped, and a leading '-' or '/' marks a flag and is
    // stripped.
    for (int i = 1; i < __argc; ++i) {
        const char* p = __argv[i];
        BOOL bFlag = (*p == '-' || *p == '/');
        if (bFlag) ++p;
        rCmdInfo.ParseParam(p, bFlag, i == __argc - 1);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // Printing runs with the window hidden. SendMessage handles the print command before FALSE
        // is returned.
        m_nCmdShow = SW_HIDE;
        CDocument* pDoc = OpenDocumentFile(rCmdInfo.m_strFileName);
        if (!pDoc) return FALSE;
        // Print and leave.
        POSITION pos = pDoc->GetFirstViewPosition();
        if (pos) pDoc->GetNextView(pos)->SendMessage(WM_COMMAND, ID_FILE_PRINT);
        return FALSE;
    }
    case CCommandLineInfo::FileDDE:
        m_nCmdShow = SW_HIDE;
        return TRUE;
    case CCommandLineInfo::AppUnregister:
        UnregisterShellFileTypes();
        return FALSE;
    default:
        return TRUE;
    }
}

BOOL AfxOleInit() { return SUCCEEDED(::OleInitialize(nullptr)); }

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    CWinApp* pApp = AfxGetApp();
    if (!pApp) return -1;
    // The common control classes are registered before InitInstance can create any window that
    // uses them.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    // The instance handle the constructor read is replaced by the one the system passes in, before
    // any initialisation runs.
    AfxGetModuleState()->m_hCurrentInstanceHandle = hInstance;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    pApp->m_nThreadID = ::GetCurrentThreadId();
    // The hook is installed before InitApplication, so windowless messages that reach message
    // boxes shown during initialisation still go to the thread's handlers.
    installMsgFilter(pApp);
    int nReturnCode;
    if (!pApp->InitApplication()) {
        nReturnCode = pApp->ExitInstance();
    } else if (!pApp->InitInstance()) {
        // A main window created before InitInstance failed is destroyed here, so it does not
        // outlive the program's return.
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd) pApp->m_pMainWnd->DestroyWindow();
        // Leave the quit message of the destroyed main window in the queue alone.
        MSG msg;
        ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        nReturnCode = pApp->ExitInstance();
    } else {
        nReturnCode = pApp->Run();
    }
    removeMsgFilter();
    return nReturnCode;
}
