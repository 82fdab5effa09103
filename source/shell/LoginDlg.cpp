/*
 * Collects a user name and password and offers the last accepted user name. OK stays disabled
 * until both fields hold text. Both fields are screened before the application is asked to check
 * them, and the name is remembered once the log-in is accepted.
 */
#include "LoginDlg.h"
#include "TessarinApp.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
    ON_EN_CHANGE(IDC_LOGIN_USER, OnTextChanged)
    ON_EN_CHANGE(IDC_LOGIN_PASSWORD, OnTextChanged)
    ON_BN_CLICKED(IDC_PREFERENCES_BUTTON, OnPreferencesButton)
END_MESSAGE_MAP()

CLoginDlg::CLoginDlg(CWnd* pParent) : CDialog(IDD_LOGIN, pParent) {}

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_LOGIN_USER, m_editUserName);
    DDX_Control(pDX, IDC_LOGIN_PASSWORD, m_editPassword);
    DDX_Text(pDX, IDC_LOGIN_PASSWORD, m_strPassword);
    // The limit of 19 matches the LimitText calls in OnInitDialog, so typed text never fails this
    // check.
    DDV_MaxChars(pDX, m_strPassword, 19);
    DDX_Text(pDX, IDC_LOGIN_USER, m_strUserName);
    DDV_MaxChars(pDX, m_strUserName, 19);
}

BOOL CLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CTessarinApp* pApp = GetTessarinApp();
    pApp->SetKey(HKEY_LOCAL_MACHINE);
    CString lastUser = pApp->GetProfileStringA("Tessarin", "LastUser", "");
    if (!lastUser.IsEmpty()) {
        m_strUserName = lastUser;
        UpdateData(FALSE);
        m_editPassword.SetFocus();
    }
    m_btnOK.EnableWindow(FALSE);
    m_editUserName.LimitText(19);
    m_editPassword.LimitText(19);
    // Returning FALSE after moving focus to the password keeps that focus; TRUE lets the dialog
    // focus its first control instead.
    return lastUser.IsEmpty();
}

void CLoginDlg::OnTextChanged() {
    UpdateData(TRUE);
    m_btnOK.EnableWindow(!m_strUserName.IsEmpty() && !m_strPassword.IsEmpty());
}

void CLoginDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Both travel as fields of the log-in request: a separator or a control character in either
    // would change the request, so such a pair is refused before anything is sent.
    if (!IsSafeRequestField(m_strUserName) || !IsSafeRequestField(m_strPassword)) {
        AfxMessageBox(IDS_LOGIN_FIELD_REFUSED, MB_ICONSTOP);
        // When the user name passes, the password must be the field that failed.
        CEdit& field = IsSafeRequestField(m_strUserName) ? m_editPassword : m_editUserName;
        field.SetFocus();
        field.SetSel(0, -1);
        return;
    }
    CTessarinApp* pApp = GetTessarinApp();
    int verdict = pApp->CheckLogin(m_strUserName, m_strPassword);
    if (verdict == CTessarinApp::kLoginAccepted) {
        pApp->SetKey(HKEY_LOCAL_MACHINE);
        // Stored under the machine-wide key, the same one OnInitDialog reads.
        pApp->WriteProfileStringA("Tessarin", "LastUser", m_strUserName);
        EndDialog(IDOK);
        return;
    }
    // Only the server's refusal is the pair's fault; a failed connection has said what failed.
    if (verdict == CTessarinApp::kLoginRefused) AfxMessageBox(IDS_LOGIN_REFUSED, MB_ICONSTOP);
    // Any result other than acceptance keeps the dialog open for another try.
    m_editPassword.SetFocus();
}

void CLoginDlg::OnPreferencesButton() {
    CTessarinApp* pApp = GetTessarinApp();
    // Raised only for the length of the call, so OnPreferences can tell it was opened from here.
    pApp->m_bPrefsFromLogin = 1;
    pApp->OnPreferences();
    pApp->m_bPrefsFromLogin = 0;
    // If the data source is 1 after the preferences close, the log-in ends as cancelled.
    if (pApp->m_prefs.m_nDataSrc == 1) EndDialog(IDCANCEL);
}
