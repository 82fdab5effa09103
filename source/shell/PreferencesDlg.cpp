#include "PreferencesDlg.h"
#include "TessarinApp.h"

CPreferencesDlg::CPreferencesDlg(UINT nIDCaption, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    m_strCaption.LoadString(nIDCaption);
}

CPreferencesDlg::CPreferencesDlg(const char* lpszCaption, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_strCaption(lpszCaption) {}

int CPreferencesDlg::DoModal() { return IDCANCEL; }

int CPreferencesDlg::LoadPreferences() {
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.Load();
    if (prefs.m_bLoaded && !prefs.m_strRootPath.IsEmpty()) {
        int last = prefs.m_strRootPath.GetLength() - 1;
        if (prefs.m_strRootPath[last] == '\\') prefs.m_strRootPath = prefs.m_strRootPath.Left(last);
        ::SetEnvironmentVariableA("TESSARIN_HOME", prefs.m_strRootPath);
    }
    return prefs.m_bLoaded;
}

int CPreferencesDlg::SavePreferences() {
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.Save();
    return prefs.m_bLoaded;
}
