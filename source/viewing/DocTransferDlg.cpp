/*
 * Edits how documents reach the external viewer. The constructor loads the transfer mode and root
 * folder from the application's preferences, DDX moves them between the members and the radio
 * group and edit box, and OnOK writes them back. The folder's edit box and browse button are
 * enabled only while the mode is nonzero, both when the dialog opens and whenever a radio button
 * is clicked.
 */
#include "DocTransferDlg.h"
#include "FolderBrowser.h"
#include "TessarinApp.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CDocTransferDlg, CDialog)
    ON_BN_CLICKED(IDC_TRANSFER_COPY, OnCopyMode)
    ON_BN_CLICKED(IDC_TRANSFER_IN_PLACE, OnInPlaceMode)
    ON_BN_CLICKED(IDC_BROWSE_DOC_ROOT, OnBrowse)
    ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
END_MESSAGE_MAP()

CDocTransferDlg::CDocTransferDlg(CWnd* pParent) : CDialog(IDD_DOC_TRANSFER, pParent) {
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    m_nTransferMode = prefs.m_nServerDocTransferMode;
    m_strPath = prefs.m_strServerDocRootPath;
}

void CDocTransferDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_BROWSE_DOC_ROOT, m_btnBrowse);
    DDX_Control(pDX, IDC_DOC_ROOT_PATH, m_editPath);
    // m_nTransferMode is the index of the checked button counted from IDC_TRANSFER_COPY, so copy
    // mode is 0.
    DDX_Radio(pDX, IDC_TRANSFER_COPY, m_nTransferMode);
    DDX_Text(pDX, IDC_DOC_ROOT_PATH, m_strPath);
}

BOOL CDocTransferDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_editPath.LimitText(MAX_PATH);
    enablePath(m_nTransferMode != 0);
    return TRUE;
}

void CDocTransferDlg::enablePath(BOOL bEnable) {
    m_editPath.EnableWindow(bEnable);
    m_btnBrowse.EnableWindow(bEnable);
}

void CDocTransferDlg::OnCopyMode() { enablePath(FALSE); }
void CDocTransferDlg::OnInPlaceMode() { enablePath(TRUE); }

void CDocTransferDlg::OnBrowse() {
    CString path;
    if (BrowseForFolder(this, IDS_BROWSE_ROOT_TITLE, path)) m_editPath.SetWindowText(path);
}

void CDocTransferDlg::OnHelp() { AfxGetApp()->WinHelp(11, HELP_CONTEXT); }

void CDocTransferDlg::OnOK() {
    // When validation fails the dialog stays open and the preferences are left unchanged.
    if (!UpdateData(TRUE)) return;
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.m_nServerDocTransferMode = (short)m_nTransferMode;
    // Callers append "\\" and a folder name to the stored root, so a trailing backslash would
    // double the separator.
    RemoveTrailingBackslash(m_strPath);
    prefs.m_strServerDocRootPath = m_strPath;
    EndDialog(IDOK);
}
