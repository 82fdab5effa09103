#include "TessarinApp.h"
#include "AboutDlg.h"
#include "AcroApp.h"
#include "CacheCopies.h"
#include "ChildFrm.h"
#include "DocumentSource.h"
#include "FormViewChildFrame.h"
#include "LoginDlg.h"
#include "Mailer.h"
#include "MainFrm.h"
#include "ModuleList.h"
#include "PluginModule.h"
#include "PreferencesDlg.h"
#include "ResourceLibraryList.h"
#include "SplashWindow.h"
#include "TessBrowserDoc.h"
#include "TessBrowserView.h"
#include "TessarinDoc.h"
#include "TessarinView.h"
#include "VersionBlock.h"
#include "resource.h"
#include "RequestMessages.h"
#include "ServerRequest.h"
#include "fwcom.h"
#include "fwsocket.h"
#include <exception>
#include <memory>

namespace {

// Menu items and tool buttons of the viewer that the program removes.
const char* const kRemovedMenuItems[] = {
    "Import", "Export", "SaveAs", "endImportExportGroup", "Optimizer:SaveAsOpt", "TouchUp:TextAttributes...",
    "TouchUp:FitTextToSelection", "TouchUp:ShowLineMarkers", "TouchUp:ShowCaptureSuspects", "TouchUp:FindSuspect",
    "AcroForm:Fields", "AcroForm:Separator", "endEditGroup", "Properties", "AcroForm:Actions", "CropPages",
    "endPageOpGroup", "InsertPages", "ExtractPages", "ReplacePages", "DeletePages", "endDocumentOpGroup",
    "CreateAllThumbs", "DeleteAllThumbs", "SetBookmarkDest", "endBookmarkOpGroup", "ArticleThreads",
    "endArticlesGroup", "Thread", "AcroForm:Tool", "Acro_Movie:MoviePlayer", "TouchUp:TextTool"};
const char* const kRemovedToolButtons[] = {"UseThumbs", "Acro_Movie:ToolButton", "TouchUp:TextTool", "AcroForm:WidgetTool"};

const char* const kPluginFiles[] = {"\\TAEvents32.api", "\\Tessnotes32.api", "\\Tessmarks32.api", "\\Tesszone32.api"};

bool fileExists(const char* path) {
    DWORD a = ::GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() { if (m_h) ::RegCloseKey(m_h); }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    bool Open(HKEY root, const char* path, REGSAM access) { return ::RegOpenKeyExA(root, path, 0, access, &m_h) == ERROR_SUCCESS; }
    operator HKEY() const { return m_h; }
private:
    HKEY m_h = nullptr;
};

// The viewer program named by the viewer's file-type registration, or empty.
CString viewerFromRegistration() {
    CRegKey key;
    if (!key.Open(HKEY_CLASSES_ROOT, "AcroExch.Document\\shell\\open\\command", KEY_READ)) return CString();
    char buf[256];
    LONG size = sizeof buf;
    if (::RegQueryValueA(key, nullptr, buf, &size) != ERROR_SUCCESS) return CString();
    buf[sizeof buf - 1] = '\0';
    return ViewerProgramFromCommand(buf);
}

CString fullPath(const char* path) {
    char buf[MAX_PATH];
    DWORD n = ::GetFullPathNameA(path, MAX_PATH, buf, nullptr);
    if (n == 0 || n >= MAX_PATH) return CString(path);
    char longBuf[MAX_PATH];
    n = ::GetLongPathNameA(buf, longBuf, MAX_PATH);
    return (n > 0 && n < MAX_PATH) ? CString(longBuf) : CString(buf);
}

} // namespace

UINT TessarinKillMessage() {
    static const UINT message = ::RegisterWindowMessageA("Tessarin Please Kill Me");
    return message;
}

bool IsSafeRequestField(const char* lpszField) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(lpszField ? lpszField : ""); *p; ++p)
        if (*p == ';' || *p < 0x20 || *p == 0x7F) return false;
    return true;
}

BEGIN_MESSAGE_MAP(CTessarinApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_PREFERENCES, OnPreferences)
    ON_COMMAND(ID_SERVER_MESSAGE, OnServerMessage)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_THREAD_MESSAGE(WM_USER + 1, OnCloseDocumentMessage)
END_MESSAGE_MAP()

CTessarinApp::CTessarinApp() : CWinApp(nullptr), CProfile("Tessarin") {
    // One Tessarin at a time: a second start waits here until the first has shut down. A
    // mutex left behind by an instance that ended without releasing it counts as owned.
    m_hStartMutex = ::CreateMutexA(nullptr, TRUE, "TessarinMutex");
    if (m_hStartMutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        DWORD rc = ::WaitForSingleObject(m_hStartMutex, INFINITE);
        (void)rc;   // WAIT_OBJECT_0 or WAIT_ABANDONED: owned either way
    }
}

CTessarinApp::CTessarinApp(NoStartMutex) : CWinApp(nullptr), CProfile("Tessarin") { m_bMutexReleased = true; }

CTessarinApp::~CTessarinApp() {
    m_pCollectionTable.Free(m_nCollections);
    if (m_hStartMutex) {
        if (!m_bMutexReleased) ::ReleaseMutex(m_hStartMutex);
        ::CloseHandle(m_hStartMutex);
    }
    while (!m_viewerProcesses.IsEmpty()) ::CloseHandle((HANDLE)m_viewerProcesses.RemoveHead());
}

void CTessarinApp::terminateHandler() {
    // The process is ending abnormally: close the main window as far as it goes, restore the
    // viewer's limit and let a later start in.
    if (CTessarinApp* pApp = GetTessarinApp()) {
        if (pApp->m_pMainWnd && pApp->m_pMainWnd->m_hWnd) {
            DWORD_PTR result;
            ::SendMessageTimeoutA(pApp->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
        }
        pApp->RestoreAcrobatDocuments();
        if (pApp->m_hStartMutex && !pApp->m_bMutexReleased) {
            ::ReleaseMutex(pApp->m_hStartMutex);
            pApp->m_bMutexReleased = true;
        }
    }
    abort();
}

void CTessarinApp::unexpectedHandler() {
    // An exception of no known kind reached a message handler: report it the framework's way.
    CException e(FALSE);
    e.ReportError(MB_OK | MB_ICONSTOP, IDS_UNEXPECTED_EXCEPTION);
}

BOOL CTessarinApp::InitInstance() {
    LimitAcrobatDocuments();
    SetRegistryKey("Kelvaro Works");
    m_prefs.Load();
    ReadVersionInfo();
    if (!LoadResourceLibrary()) return FALSE;
    RegisterHelpFile();
    if (m_prefs.m_nAutoAcroLookup && !m_prefs.FindAcrobat()) {
        AfxMessageBox(IDS_NO_VIEWER, MB_ICONSTOP);
        return FALSE;
    }
    InstallAcrobatPlugins();
    PurgeCache();
    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_NO_SOCKETS);
        return FALSE;
    }
    InitOle();
    Enable3dControls();
    LoadStdProfileSettings(0);

    // No request object can be made until the settings are loaded again.
    m_prefs.m_nDataSrc = -1;
    {
        CPreferencesDlg sheet(IDS_PREFERENCES_CAPTION, nullptr);
        sheet.LoadPreferences();
    }

    m_pViewerTemplate = new CMultiDocTemplate(IDR_TESSARTYPE, RUNTIME_CLASS(CTessarinDoc), RUNTIME_CLASS(CChildFrame),
                                              RUNTIME_CLASS(CTessarinView));
    AddDocTemplate(m_pViewerTemplate);
    m_pBrowserTemplate = new CMultiDocTemplate(IDR_BROWSERTYPE, RUNTIME_CLASS(CTessBrowserDoc),
                                               RUNTIME_CLASS(CFormViewChildFrame), RUNTIME_CLASS(CTessBrowserView));
    AddDocTemplate(m_pBrowserTemplate);

    CSplashWindow::EnableSplash(TRUE);
    if (!CreateMainFrame()) return FALSE;

    try {
        m_pModuleList = std::make_unique<CModuleList>();
    } catch (CMemoryException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    } catch (std::bad_alloc&) {
        CMemoryException e;
        e.ReportError();
        return FALSE;
    }

    CCommandLineInfo cmdInfo;
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;

    RestoreWindowPlacement();
    std::set_terminate(terminateHandler);
    AfxSetUnexpectedHandler(unexpectedHandler);

    if (!m_pBrowserTemplate->OpenDocumentFile("Browser", TRUE)) return FALSE;

    m_pMainWnd->EnableWindow(FALSE);
    CSplashWindow::WaitForSplash();
    // The main window may have been closed meanwhile (it is then gone with its object).
    if (!m_pMainWnd) return FALSE;
    m_pMainWnd->EnableWindow(TRUE);

    if (!HasKnownDataSource()) {
        // Neither the log-in nor the collections can be chosen without a source: the sheet's
        // change of source does both.
        AskForDataSource();
        return m_pMainWnd != nullptr;
    }
    short nDataSrc = m_prefs.m_nDataSrc;
    if (nDataSrc == 0) {
        CLoginDlg dlg(nullptr);
        INT_PTR result = dlg.DoModal();
        if (result != IDOK && m_prefs.m_nDataSrc == 0) return FALSE;
        m_strUserName = dlg.m_strUserName;
        m_strPassword = dlg.m_strPassword;
    }
    if (nDataSrc == 0 && m_prefs.m_nDataSrc == 1) return TRUE;
    if (!m_pMainWnd) return FALSE;
    if (CTessBrowserView* pView = DYNAMIC_DOWNCAST(CTessBrowserView, GetBrowserView())) pView->OnOpenCollections();
    return TRUE;
}

BOOL CTessarinApp::CreateMainFrame() {
    CMainFrame* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // Without a display no window can be made: the start has failed, and says so where a
        // message can still be shown (the exit code tells a script or an installer either way).
        m_nExitCode = kStartFailedExitCode;
        AfxMessageBox(IDS_NO_MAIN_WINDOW, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_pMainWnd = pMainFrame;
    return TRUE;
}

void CTessarinApp::InitOle() {
    // The program serves no class of its own: its module object has an empty object map.
    fw::ComGetModule().Init(nullptr, m_hInstance);
    if (!AfxOleInit()) AfxMessageBox(IDS_NO_OLE);
}

int CTessarinApp::ExitInstance() {
    if (m_bKillViewers) {
        while (!m_viewerProcesses.IsEmpty()) {
            HANDLE hProcess = (HANDLE)m_viewerProcesses.RemoveHead();
            if (::WaitForSingleObject(hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(hProcess, 0xFAFBFCFD);
                ::WaitForSingleObject(hProcess, INFINITE);
            }
            ::CloseHandle(hProcess);
        }
        m_viewerProcessIds.RemoveAll();
    }
    RestoreAcrobatDocuments();
    if (m_pMailer) {
        m_pMailer->Logoff();
        m_pMailer.reset();
    }
    m_pModuleList.reset();
    m_pCollectionTable.Free(m_nCollections);
    m_pPluginModule.reset();
    StopAcrobatAutomation();
    fw::ComGetModule().Term();
    DeleteTempFiles();
    if (m_hResourceLib) {
        AfxSetResourceHandle(m_hInstance);
        ::FreeLibrary(m_hResourceLib);
        m_hResourceLib = nullptr;
    }
    if (m_hStartMutex && !m_bMutexReleased) {
        ::ReleaseMutex(m_hStartMutex);
        m_bMutexReleased = true;
    }
    int code = CWinApp::ExitInstance();
    return m_nExitCode ? m_nExitCode : code;
}

namespace {

// The viewer's own limit, while this program has it changed: kept in the program's settings so
// that a run that ends without its shut-down (killed, or the machine stopped) leaves it to the
// next run to put back, instead of taking the program's own limit for the viewer's.
const char kRestoreKey[] = "Software\\Kelvaro Works\\Tessarin\\Restore";
const char kRestoreLimit[] = "MaxOpenDocuments";

bool readPendingLimit(DWORD& value) {
    DWORD type = 0, size = sizeof value;
    return ::RegGetValueA(HKEY_CURRENT_USER, kRestoreKey, kRestoreLimit, RRF_RT_REG_DWORD, &type, &value, &size) ==
           ERROR_SUCCESS;
}

bool writePendingLimit(DWORD value) {
    return ::RegSetKeyValueA(HKEY_CURRENT_USER, kRestoreKey, kRestoreLimit, REG_DWORD, &value, sizeof value) ==
           ERROR_SUCCESS;
}

void forgetPendingLimit() { ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kRestoreKey, kRestoreLimit); }

} // namespace

void CTessarinApp::LimitAcrobatDocuments() {
    DWORD pending = 0;
    const bool hasPending = readPendingLimit(pending);
    CRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kAcrobatViewerKey, 0x2001F)) {
        m_nSavedMaxOpenDocuments = hasPending ? (int)pending : 20;
        return;
    }
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = ::RegQueryValueExA(key, "MaxOpenDocuments", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // Only a value that does not exist counts as missing.
        m_nSavedMaxOpenDocuments = 20;
    } else if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) {
        m_nSavedMaxOpenDocuments = (int)value;
    } else {
        // Another type or size: left alone, nothing to restore.
        m_nSavedMaxOpenDocuments = -1;
        if (hasPending) forgetPendingLimit();
        return;
    }
    // An earlier run that never put the viewer's limit back left it to this one: while the limit
    // is still that run's 10, the one to restore is the one it kept (any other value was set
    // since, and is the viewer's own).
    if (hasPending && rc == ERROR_SUCCESS && value == 10) m_nSavedMaxOpenDocuments = (int)pending;
    else writePendingLimit((DWORD)m_nSavedMaxOpenDocuments);
    DWORD limit = 10;
    ::RegSetValueExA(key, "MaxOpenDocuments", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&limit), sizeof limit);
}

void CTessarinApp::RestoreAcrobatDocuments() {
    if (m_nSavedMaxOpenDocuments == -1) return;
    DWORD value = (DWORD)m_nSavedMaxOpenDocuments;
    m_nSavedMaxOpenDocuments = -1;
    CRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kAcrobatViewerKey, 0x2001F)) return;
    if (::RegSetValueExA(key, "MaxOpenDocuments", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
        ERROR_SUCCESS)
        forgetPendingLimit();
}

void CTessarinApp::InstallAcrobatPlugins() {
    CString viewer = viewerFromRegistration();
    if (viewer.IsEmpty() || !fileExists(viewer)) return;
    CString target = viewer.Left(viewer.ReverseFind('\\')) + "\\plug_ins";
    CRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kelvaro Works\\Tessarin\\Tessarin", KEY_READ)) return;
    char home[MAX_PATH];
    DWORD size = sizeof home, type = 0;
    if (::RegQueryValueExA(key, "HomePath", nullptr, &type, reinterpret_cast<BYTE*>(home), &size) != ERROR_SUCCESS) return;
    home[sizeof home - 1] = '\0';
    if (size < sizeof home) home[size] = '\0';
    CString source = CString(home) + "\\Plug_ins";
    for (const char* name : kPluginFiles) {
        CString from = source + name, to = target + name;
        if (fileExists(from) && !fileExists(to)) ::CopyFileA(from, to, TRUE);
    }
}

void CTessarinApp::PurgeCache() {
    // The copies of documents lie in folders by document key: what an earlier run that never
    // reached its shut-down left there is named by the cache folder's record; the files at the
    // top of the folder go as well. (The start-up mutex keeps any other run of the program away
    // while this one purges.) A value that names no folder of its own purges nothing.
    const CString cache = GetCacheFolder();
    if (!cache.IsEmpty()) PurgeCacheFolder(cache);
}

CString CTessarinApp::GetCacheFolder() {
    SetKey(HKEY_LOCAL_MACHINE);
    return CacheFolderOf(GetProfileStringA("Tessarin", "Cache"));
}

void CTessarinApp::RegisterHelpFile() {
    SetKey(HKEY_CURRENT_USER);
    CString language = GetProfileStringA("Preferences", "Language", "English");
    SetKey(HKEY_LOCAL_MACHINE);
    CString home = GetProfileStringA("Tessarin", "HOMEPATH", "");
    CString folder = home + "\\Help\\" + language;
    {
        CRegKey key;
        if (!key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", KEY_WRITE)) return;
        if (::RegSetValueExA(key, "Tessarin.hlp", 0, REG_SZ, reinterpret_cast<const BYTE*>((const char*)folder),
                             folder.GetLength() + 1) != ERROR_SUCCESS)
            return;
    }
    m_strHelpFilePath = folder + "\\Tessarin.hlp";
    m_pszHelpFilePath = m_strHelpFilePath;
    if (HMODULE hCsh = ::LoadLibraryA("CSH.dll")) {
        typedef int(__cdecl * SetHelpFileFn)(const char*, int);
        if (auto pfn = reinterpret_cast<SetHelpFileFn>(::GetProcAddress(hCsh, MAKEINTRESOURCEA(2)))) pfn(m_strHelpFilePath, 1);
    }
}

void CTessarinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    if (fw::CallHelpHook(nCmd, dwData)) return;
    const DWORD attributes = m_pszHelpFilePath ? ::GetFileAttributesA(m_pszHelpFilePath) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        AfxMessageBox(IDS_HELP_NOT_INSTALLED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CWinApp::WinHelp(dwData, nCmd);
}

void CTessarinApp::ReadVersionInfo() {
    char path[MAX_PATH];
    if (!::GetModuleFileNameA(m_hInstance, path, MAX_PATH)) return;
    CVersionBlock block(path);
    CString value;
    if (!block.GetString("ResDllVersion", value)) return;
    m_strResDllVersion = value;
    if (!block.GetString("Build Number", value)) return;
    m_strBuildInfo = value;
    if (!block.GetString("Build Date", value)) return;
    m_strBuildInfo += ", ";
    m_strBuildInfo += value;
}

void CTessarinApp::RestoreWindowPlacement() {
    CWnd* pMain = m_pMainWnd;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    pMain->GetWindowPlacement(&wp);
    SetKey(HKEY_CURRENT_USER);
    int showCmd = (int)GetProfileIntA("WindowState", "WPshowCmd", 0);
    int top = (int)GetProfileIntA("WindowState", "WPrcNormalPositiontop", 0);
    int bottom = (int)GetProfileIntA("WindowState", "WPrcNormalPositionbottom", 0);
    int left = (int)GetProfileIntA("WindowState", "WPrcNormalPositionleft", 0);
    int right = (int)GetProfileIntA("WindowState", "WPrcNormalPositionright", 0);
    if (top || bottom || left || right) {
        wp.showCmd = (UINT)showCmd;
        wp.rcNormalPosition = RECT{left, top, right, bottom};
        pMain->SetWindowPlacement(&wp);
        pMain->ShowWindow(showCmd);
    } else {
        pMain->ShowWindow(m_nCmdShow);
    }
    pMain->UpdateWindow();
}

BOOL CTessarinApp::LoadResourceLibrary() {
    SetKey(HKEY_CURRENT_USER);
    CString language = GetProfileStringA("Preferences", "Language", "English");
    language.MakeLower();
    if (!language.IsEmpty()) language.SetAt(0, (char)toupper((unsigned char)language[0]));
    CResourceLibraryList catalogue;
    CString file;
    if (!catalogue.Lookup(language, file)) {
        CString format, text;
        format.LoadString(IDS_RESLIB_NOT_VERIFIED);
        text.Format(format, (const char*)language);
        AfxShowMessageBox(nullptr, text, nullptr, MB_ICONSTOP, IDS_RESLIB_NOT_VERIFIED);
        return FALSE;
    }
    if (!CResourceLibraryList::CheckVersion(m_strBuildInfo, m_strResDllVersion, file)) return FALSE;
    m_prefs.m_strLanguage = language;
    m_strResourceLibFile = file;
    HMODULE hLib = ::LoadLibraryA(file);
    if (!hLib) {
        CString format, text;
        format.LoadString(IDS_RESLIB_NOT_LOADED);
        text.Format(format, (const char*)language);
        AfxShowMessageBox(nullptr, text, nullptr, MB_ICONSTOP, IDS_RESLIB_NOT_LOADED);
        return FALSE;
    }
    m_hResourceLib = hLib;
    AfxSetResourceHandle(hLib);
    return TRUE;
}

int CTessarinApp::ShowPreferences() {
    int result = 0;
    try {
        std::unique_ptr<CPreferencesDlg> sheet(new CPreferencesDlg(IDS_PREFERENCES_CAPTION, nullptr));
        result = sheet->DoModal();
        if (m_pModuleList) m_pModuleList->Scan(nullptr);
    } catch (std::bad_alloc&) {
        CMemoryException e;
        e.ReportError();
        return 0;
    }
    if (result == 111) {
        char path[MAX_PATH];
        DWORD n = ::GetModuleFileNameA(nullptr, path, 259);
        if (n == 0 || n >= 259) {
            ::MessageBeep(MB_OK);
            AfxMessageBox(IDS_NO_MODULE_PATH, MB_ICONSTOP);
            return result;
        }
        STARTUPINFOA si{};
        si.cb = sizeof si;
        ::GetStartupInfoA(&si);
        PROCESS_INFORMATION pi{};
        char commandLine[1] = {'\0'};
        if (!::CreateProcessA(path, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
            ::MessageBeep(MB_OK);
            AfxMessageBox(IDS_RESTART_FAILED, MB_ICONSTOP);
            return result;
        }
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        if (m_pMainWnd) m_pMainWnd->PostMessage(WM_CLOSE);
    }
    return result;
}

void CTessarinApp::AskForDataSource() {
    ShowRequestMessage(IDS_UNKNOWN_DATA_SOURCE, MB_OK | MB_ICONEXCLAMATION, (int)m_prefs.m_nDataSrc);
    ShowPreferences();
}

void CTessarinApp::AddTempFile(const char* lpszFileName) { m_tempFiles.AddTail(lpszFileName); }

bool CTessarinApp::HoldsTempFile(const char* lpszFileName) const {
    POSITION pos = m_tempFiles.GetHeadPosition();
    while (pos)
        if (m_tempFiles.GetNext(pos).CompareNoCase(lpszFileName) == 0) return true;
    return false;
}

void CTessarinApp::DeleteTempFiles() {
    POSITION pos = m_tempFiles.GetHeadPosition();
    const CString cache = GetCacheFolder();
    while (pos) DeleteCacheFile(cache, m_tempFiles.GetNext(pos));
    m_tempFiles.RemoveAll();
    // The cache folder's record goes with the copies it names.
    if (!cache.IsEmpty()) PurgeCacheCopies(cache);
}

// ------------------------------------------------------------------ services
int CTessarinApp::CheckLogin(CString strUserName, CString strPassword) {
    // The name and password travel as fields of the request: a separator or a control
    // character in either would change the request, so such a pair is refused unsent.
    if (!IsSafeRequestField(strUserName) || !IsSafeRequestField(strPassword)) return 0;
    CWaitCursor wait;
    CString format, text;
    format.LoadString(IDS_REQ_LOGIN);
    text.Format(format, (const char*)strUserName, (const char*)strPassword);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    if (!request) return kLoginNotChecked;
    // Only an answer of the server refuses the pair: a connection that cannot be made or a reply
    // that does not come says so, and the password is not blamed for it.
    int executed = request->Execute();
    if (executed != 1) {
        // The connection and send failures and a lack of memory have shown their own messages.
        bool told = executed == REQ_NO_CONNECTION || executed == REQ_SEND_FAILED || executed == REQ_NO_MEMORY;
        if (!told) ReportLoginNotChecked(request->GetFailureMessage());
        return kLoginNotChecked;
    }
    char* reply = nullptr;
    int length = request->GetResult(&reply);
    if (length < 0) {
        if (length != REQ_NO_MEMORY) ReportLoginNotChecked(request->GetFailureMessage());
        return kLoginNotChecked;
    }
    return length >= 1 && reply && strcmp(reply, "YES") == 0 ? kLoginAccepted : kLoginRefused;
}

void CTessarinApp::ReportLoginNotChecked(UINT nReason) {
    // A request that was given up because its caller has gone has nothing to say.
    if (nReason == 0) return;
    CString reason;
    reason.LoadString(nReason);
    ShowRequestMessage(IDS_LOGIN_NOT_CHECKED, MB_OK | MB_ICONSTOP, (const char*)reason);
}

void CTessarinApp::OpenDocumentRecord(const DocumentRecord* pRecord) {
    if (!pRecord) return;
    m_currentRecord = *pRecord;   // the copy never owns the hit list
    if (m_prefs.m_nViewingMethod == 1) {
        // A document window of the PDF template, named by the key's file name: the framework
        // brings an open window of that name to the front instead of opening it again.
        CString key = m_currentRecord.VdkVgwKey;
        int separator = key.ReverseFind('/') > key.ReverseFind('\\') ? key.ReverseFind('/') : key.ReverseFind('\\');
        CTessarinDoc* pDoc = DYNAMIC_DOWNCAST(CTessarinDoc, OpenDocumentFile(key.Mid(separator + 1)));
        if (pDoc && pDoc->m_pViewer && !pDoc->m_pViewer->m_bOpenOk) pDoc->OnCloseDocument();
        return;
    }
    // The external viewer: a document of its own, outside the templates, that lives while its
    // viewer starts the viewer program.
    std::unique_ptr<CTessarinDoc> pDoc;
    try {
        pDoc.reset(new CTessarinDoc);
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
        return;
    }
    pDoc->OnOpenDocument(m_currentRecord.VdkVgwKey);
    if (!pDoc->m_pViewer) {
        AfxMessageBox(IDS_NO_VIEWER_FOR_DOCUMENT, MB_OK | MB_ICONSTOP);
        return;
    }
    pDoc->m_pViewer->Open(pDoc.get(), nullptr);
}

CString CTessarinApp::GetServerVersion() {
    CString version;
    CWaitCursor wait;
    CString text;
    text.LoadString(IDS_REQ_SERVER_VERSION);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    char* reply = nullptr;
    if (request && request->Execute() == 1 && request->GetResult(&reply) >= 1 && reply) version = reply;
    return version;
}

void CTessarinApp::OnServerMessage() {
    CWaitCursor wait;
    CString text;
    text.LoadString(IDS_REQ_SERVER_MESSAGE);
    std::unique_ptr<CServerRequest> request(CreateServerRequest(text));
    char* reply = nullptr;
    if (request && request->Execute() == 1 && request->GetResult(&reply) >= 1 && reply) AfxMessageBox(reply);
}

CMailer* CTessarinApp::GetMailer() {
    if (!m_pMailer) {
        // A mailer that cannot log on is dropped: the next mail command starts again.
        std::unique_ptr<CMailer> pMailer = CreateMailer();
        if (!pMailer || !pMailer->Logon()) return nullptr;
        m_pMailer = std::move(pMailer);
    }
    return m_pMailer.get();
}

CPluginModule* CTessarinApp::GetPluginModule(const char* lpszPluginPath) {
    if (m_pPluginModule) return m_pPluginModule.get();
    // A module that cannot be made has said why (or has nothing to say, for an error value of
    // the plug-in's); only running out of memory is reported here. The next document tries again.
    try {
        m_pPluginModule = std::make_unique<CPluginModule>(lpszPluginPath);
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
        return nullptr;
    } catch (CException* e) {
        if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) e->ReportError();
        e->Delete();
        return nullptr;
    } catch (...) {
        return nullptr;
    }
    return m_pPluginModule.get();
}

CView* CTessarinApp::GetBrowserView() const {
    if (!m_pBrowserTemplate) return nullptr;
    POSITION pos = m_pBrowserTemplate->GetFirstDocPosition();
    if (!pos) return nullptr;
    CDocument* pDoc = m_pBrowserTemplate->GetNextDoc(pos);
    POSITION vpos = pDoc->GetFirstViewPosition();
    return vpos ? pDoc->GetNextView(vpos) : nullptr;
}

CString CTessarinApp::GetLastQuery() {
    CTessBrowserView* pView = DYNAMIC_DOWNCAST(CTessBrowserView, GetBrowserView());
    return pView ? pView->m_strLastQuery : CString();
}

CString CTessarinApp::GetViewerFileName() const {
    const CString& helper = m_prefs.m_strHelperName;
    int slash = helper.ReverseFind('\\');
    return slash >= 0 ? helper.Mid(slash + 1) : helper;
}

void CTessarinApp::StartAcrobatAutomation() {
    if (m_prefs.m_nViewingMethod == 1) return;
    if (GetViewerFileName().Left(7).CompareNoCase("acrobat") != 0) return;
    if (!m_pAcroApp) {
        auto pApp = std::make_unique<CAcroApp>();
        if (!pApp->CreateDispatch("AcroExch.App")) return;
        pApp->m_bAutoRelease = FALSE;
        m_pAcroApp = std::move(pApp);
        for (const char* name : kRemovedMenuItems) {
            try {
                m_pAcroApp->MenuItemRemove(name);
            } catch (CException* e) {
                e->Delete();
            }
        }
        for (const char* name : kRemovedToolButtons) {
            try {
                m_pAcroApp->ToolButtonRemove(name);
            } catch (CException* e) {
                e->Delete();
            }
        }
    }
    if (!m_pHiLite) {
        if (FAILED(::CoCreateInstance(CLSID_TessarinHiLite, nullptr, CLSCTX_INPROC_SERVER, IID_ITessarinHiLite,
                                      reinterpret_cast<void**>(&m_pHiLite)))) {
            m_pHiLite = nullptr;
            ::MessageBeep(MB_OK);
            AfxMessageBox(IDS_NO_HILITE, MB_ICONSTOP);
        }
    }
}

void CTessarinApp::StopAcrobatAutomation() {
    if (m_pAcroApp) {
        // Kept without automatic release: this reference is the program's own.
        if (m_pAcroApp->m_lpDispatch) m_pAcroApp->m_lpDispatch->Release();
        m_pAcroApp->m_lpDispatch = nullptr;
        m_pAcroApp.reset();
    }
    if (m_pHiLite) {
        m_pHiLite->Release();
        m_pHiLite = nullptr;
    }
}

BOOL CTessarinApp::AddViewerProcess(DWORD dwProcessId) {
    for (INT_PTR i = 0; i < m_viewerProcessIds.GetSize(); ++i)
        if (m_viewerProcessIds[i] == dwProcessId) return FALSE;
    if (m_prefs.m_strHelperName.IsEmpty()) return FALSE;
    // Only a process of the configured viewer program is taken.
    HANDLE hQuery = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, dwProcessId);
    if (!hQuery) return FALSE;
    char image[MAX_PATH];
    DWORD size = MAX_PATH;
    BOOL named = ::QueryFullProcessImageNameA(hQuery, 0, image, &size);
    ::CloseHandle(hQuery);
    if (!named || fullPath(image).CompareNoCase(fullPath(m_prefs.m_strHelperName)) != 0) return FALSE;
    HANDLE hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, dwProcessId);
    if (!hProcess) return FALSE;
    m_viewerProcesses.AddTail(hProcess);
    m_viewerProcessIds.Add(dwProcessId);
    return TRUE;
}

void CTessarinApp::OnAppAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}

void CTessarinApp::OnPreferences() { ShowPreferences(); }

void CTessarinApp::OnCloseDocumentMessage(WPARAM wParam, LPARAM lParam) {
    // The pointer comes from another thread: close it only while it is still an open document,
    // then say why it could not be read (the reason, when the message brings one). The message
    // comes after the closing: its box runs a message loop, and a second such message from
    // another worker then finds the document gone.
    CDocument* pTarget = reinterpret_cast<CDocument*>(wParam);
    POSITION tpos = GetFirstDocTemplatePosition();
    while (tpos) {
        CDocTemplate* pTemplate = GetNextDocTemplate(tpos);
        POSITION dpos = pTemplate->GetFirstDocPosition();
        while (dpos) {
            if (pTemplate->GetNextDoc(dpos) == pTarget) {
                CTessarinDoc* pDoc = DYNAMIC_DOWNCAST(CTessarinDoc, pTarget);
                CString key = pDoc ? pDoc->m_strPath : CString();
                // While a wait further down the stack may still use the document, its window's
                // close is kept (and the document's own requests give up) until it has unwound.
                POSITION vpos = pTarget->GetFirstViewPosition();
                CView* pView = vpos ? pTarget->GetNextView(vpos) : nullptr;
                CFrameWnd* pFrame = pView ? pView->GetParentFrame() : nullptr;
                if (!(pFrame && fw::CloseWhenNotModal(pFrame->m_hWnd))) pTarget->OnCloseDocument();
                if (pDoc) ReportDocumentNotRead(key, UINT(lParam));
                return;
            }
        }
    }
}
