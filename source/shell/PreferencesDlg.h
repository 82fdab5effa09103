// CPreferencesDlg: the preferences sheet. Start-up uses it to load the settings and publish the
// library folder; the sheet's pages arrive with their own work.
#pragma once
#include "framework.h"

class CPreferencesDlg : public CObject {
public:
    CPreferencesDlg(UINT nIDCaption, CWnd* pParentWnd);
    CPreferencesDlg(const char* lpszCaption, CWnd* pParentWnd);
    // 1 (OK), 2 (Cancel) or 111 (restart wanted).
    virtual int DoModal();
    // Loads the settings and sets TESSARIN_HOME to RootPath without one trailing backslash.
    int LoadPreferences();
    int SavePreferences();

    CWnd* m_pParentWnd;
    CString m_strCaption;
};
