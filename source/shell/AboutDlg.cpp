/*
 * Fills the About box when it opens: it sets the server items by the preferences' data source,
 * then shows the program's build information.
 */
#include "AboutDlg.h"
#include "TessarinApp.h"
#include "resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CTessarinApp* pApp = GetTessarinApp();
    // At 0 the server's version is shown, trailing blanks trimmed, or a fixed text when it is
    // empty; at 1 both server items are hidden; any other value leaves them as the dialog resource
    // has them.
    if (pApp->m_prefs.m_nDataSrc == 0) {
        CString version = pApp->GetServerVersion();
        if (version.IsEmpty()) version.LoadString(IDS_NO_SERVER_VERSION);
        else version.TrimRight(' ');
        SetDlgItemText(IDC_SERVER_VERSION, version);
    } else if (pApp->m_prefs.m_nDataSrc == 1) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SERVER_LABEL), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SERVER_VERSION), SW_HIDE);
    }
    SetDlgItemText(IDC_BUILD_INFO, pApp->m_strBuildInfo);
    return TRUE;
}
