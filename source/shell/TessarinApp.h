// CTessarinApp: the one application object of Tessarin. Every part of the program reaches it
// through the running application (GetTessarinApp) and reads its settings, m_prefs, directly.
#pragma once
#include "framework.h"
#include "Profile.h"
#include "Preferences.h"
#include "CollectionTable.h"

class CTessarinApp : public CWinApp, public CProfile {
public:
    CTessarinApp();
    ~CTessarinApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Runs the preferences sheet; its result (IDOK when the user accepted it).
    virtual int ShowPreferences();

    HANDLE m_hStartMutex = nullptr;
    CString m_strUserName;
    CString m_strPassword;
    HMODULE m_hResourceLib = nullptr;
    CString m_strResourceLibFile;
    CString m_strResDllVersion;
    CString m_strBuildInfo;
    int m_bPrefsFromLogin = 0;
    int m_bPrefsFromRequest = 0;
    CPreferences m_prefs;
    BYTE m_bKillViewers = 1;
    int m_nSavedMaxOpenDocuments = -1;

    // The local collection table (at most kMaxCollections records): filled by the local
    // collection list, read by the search-engine wrapper, freed at exit.
    collrec* m_pCollectionTable = nullptr;
    int m_nCollections = 0;

protected:
    // For console drivers and tests that run requests beside a running Tessarin: an application
    // object that takes no start-up mutex.
    struct NoStartMutex {};
    explicit CTessarinApp(NoStartMutex);
};

// The running application object of this module, or null when there is none.
inline CTessarinApp* GetTessarinApp() { return static_cast<CTessarinApp*>(AfxGetApp()); }
