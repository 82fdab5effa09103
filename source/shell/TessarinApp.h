// CTessarinApp: the one application object of Tessarin. Every part of the program reaches it
// through the running application (GetTessarinApp) and reads its settings, m_prefs, directly.
#pragma once
#include "framework.h"
#include "Profile.h"
#include "Preferences.h"
#include "CollectionTable.h"
#include "TAESvr.h"
#include "DocumentRecord.h"
#include <memory>

class CModuleList;
class CPluginModule;
class CMailer;
class CAcroApp;

class CTessarinApp : public CWinApp, public CProfile {
public:
    CTessarinApp();
    ~CTessarinApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    // The help file's topic; without a help file installed, says so instead of showing nothing.
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    // Start-up steps.
    void LimitAcrobatDocuments();
    void InstallAcrobatPlugins();
    void PurgeCache();
    void RegisterHelpFile();
    void ReadVersionInfo();
    void RestoreWindowPlacement();
    BOOL LoadResourceLibrary();
    // Makes the main frame the main window; FALSE, after saying so and with the start's failure
    // kept for the exit code, when it cannot be made.
    BOOL CreateMainFrame();
    // Initialises the program's COM module object, then OLE (message 5164 when OLE fails).
    void InitOle();
    // Writes the viewer's open-document limit back once, when one was saved.
    void RestoreAcrobatDocuments();

    // Runs the preferences sheet and restarts the program when it asks for that; its result.
    virtual int ShowPreferences();
    // True when DataSrc names a source: 0 the document server, 1 a local library.
    bool HasKnownDataSource() const { return m_prefs.m_nDataSrc == 0 || m_prefs.m_nDataSrc == 1; }
    // DataSrc names no source: says so and runs the preferences sheet, whose change of source
    // then logs in and opens the collections as any change of source does.
    void AskForDataSource();
    void AddTempFile(const char* lpszFileName);
    // Whether the file is one of this run's temporary files (compared without regard to case).
    bool HoldsTempFile(const char* lpszFileName) const;
    void DeleteTempFiles();
    // The cache folder that the machine-wide value `Cache` names, ending with "\"; empty when
    // the value is empty or names no folder of its own (see CacheFolderOf).
    CString GetCacheFolder();

    // Services.
    // Opens a listed document: a copy of its record (without its hit list) becomes the current
    // record, from which the document window takes its own.
    virtual void OpenDocumentRecord(const DocumentRecord* pRecord);
    // The server's verdict on the pair: kLoginAccepted, kLoginRefused (the server answered and
    // did not accept it), or kLoginNotChecked when no answer came; the user has then been told
    // why, by the request layer or here.
    enum { kLoginNotChecked = -1, kLoginRefused = 0, kLoginAccepted = 1 };
    int CheckLogin(CString strUserName, CString strPassword);
    CString GetServerVersion();
    CString GetUserName() const { return m_strUserName; }
    CString GetPassword() const { return m_strPassword; }
    CMailer* GetMailer();
    CPluginModule* GetPluginModule(const char* lpszPluginPath);
    virtual CString GetLastQuery();
    void StartAcrobatAutomation();
    void StopAcrobatAutomation();
    CString GetViewerFileName() const;
    // Keeps the process announced by the viewer's events plug-in, when it runs the configured
    // viewer program and is not kept already; 1 when it is kept now.
    BOOL AddViewerProcess(DWORD dwProcessId);
    // The document template's first document's first view: the browser view, or null.
    CView* GetBrowserView() const;

    void OnAppAbout();
    void OnPreferences();
    void OnServerMessage();
    void OnCloseDocumentMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    HANDLE m_hStartMutex = nullptr;
    CString m_strUserName;
    CString m_strPassword;
    std::unique_ptr<CModuleList> m_pModuleList;
    std::unique_ptr<CPluginModule> m_pPluginModule;
    CStringList m_tempFiles{10};
    std::unique_ptr<CMailer> m_pMailer;
    HMODULE m_hResourceLib = nullptr;
    CString m_strResourceLibFile;
    std::unique_ptr<CAcroApp> m_pAcroApp;
    ITessarinHiLite* m_pHiLite = nullptr;
    CString m_strResDllVersion;
    CString m_strBuildInfo;
    int m_bPrefsFromLogin = 0;
    int m_bPrefsFromRequest = 0;
    CPreferences m_prefs;
    // The local collection table (at most kMaxCollections records): filled by the local
    // collection list, read by the search-engine wrapper, freed at exit.
    CollectionTable m_pCollectionTable;
    int m_nCollections = 0;
    // Set once the user was told that the collection list holds more than the table takes.
    bool m_bCollectionsLeftOutTold = false;
    CMultiDocTemplate* m_pViewerTemplate = nullptr;
    CMultiDocTemplate* m_pBrowserTemplate = nullptr;
    BYTE m_bKillViewers = 1;
    CPtrList m_viewerProcesses{10};
    CDWordArray m_viewerProcessIds;   // the ids of m_viewerProcesses, in the same order
    int m_nSavedMaxOpenDocuments = -1;
    DocumentRecord m_currentRecord;   // the record opened last

protected:
    // For console drivers and tests that run requests beside a running Tessarin: an application
    // object that takes no start-up mutex.
    struct NoStartMutex {};
    explicit CTessarinApp(NoStartMutex);

    // The exit code of a start that failed.
    static constexpr int kStartFailedExitCode = 1;

private:
    CString m_strHelpFilePath;
    int m_nExitCode = 0;   // non-zero: the program ends with it
    bool m_bMutexReleased = false;
    static void terminateHandler();
    static void unexpectedHandler();
    // The log-in could not be checked: the reason is a request failure message (none: nothing to say).
    static void ReportLoginNotChecked(UINT nReason);
};

// The running application object of this module, or null when there is none.
inline CTessarinApp* GetTessarinApp() { return static_cast<CTessarinApp*>(AfxGetApp()); }

// The key of the viewer's settings, below HKEY_CURRENT_USER.
constexpr const char* kAcrobatViewerKey = "Software\\Adobe\\Adobe Acrobat\\4.0\\AdobeViewer";
// The registered message by which the viewer's events plug-in hands over the viewer's process.
UINT TessarinKillMessage();
// True when a request field text is safe to send: no ";" (the field separator) and no
// control character.
bool IsSafeRequestField(const char* lpszField);
