/*
 * Edits where documents come from. The constructor copies the source, server address, port and
 * root folder from the preferences, and the time-out entry is picked when the dialog starts.
 * Controls belonging to the source not in use are greyed out, and OnOK writes everything back to
 * the preferences. An edit, a time-out choice, a change of source or an accepted transfer-options
 * dialog marks the page modified.
 */
#include "ConnectionPage.h"
#include "DocTransferDlg.h"
#include "FolderBrowser.h"
#include "TessarinApp.h"
#include "resource.h"

namespace {
// The time-outs the list offers, in milliseconds; combo entry i shows string IDS_TIMEOUT_FIRST +
// i, so those strings must follow this order.
const int kTimeouts[] = {30000, 60000, 90000, 120000, 300000};
constexpr int kTimeoutCount = sizeof kTimeouts / sizeof kTimeouts[0];
} // namespace

IMPLEMENT_DYNAMIC(CConnectionPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CConnectionPage, CPropertyPage)
    ON_BN_CLICKED(IDC_SOURCE_SERVER, OnServerMode)
    ON_BN_CLICKED(IDC_SOURCE_LOCAL, OnLocalMode)
    ON_BN_CLICKED(IDC_BROWSE_ROOT, OnBrowseRoot)
    ON_BN_CLICKED(IDC_TRANSFER_OPTIONS, OnTransferOptions)
    ON_EN_CHANGE(IDC_SERVER_IP, OnChanged)
    ON_EN_CHANGE(IDC_SERVER_PORT, OnChanged)
    ON_EN_CHANGE(IDC_ROOT_PATH, OnChanged)
    ON_CBN_SELCHANGE(IDC_TIMEOUT, OnChanged)
END_MESSAGE_MAP()

CConnectionPage::CConnectionPage(CWnd*) : CPropertyPage(IDD_CONNECTION_PAGE) {
    const CPreferences& prefs = GetTessarinApp()->m_prefs;
    m_strServerIP = prefs.m_strServerIP;
    m_nDataSrc = prefs.m_nDataSrc;
    m_strServerPort = prefs.m_strServerPort;
    m_strRootPath = prefs.m_strRootPath;
}

int CConnectionPage::TimeoutIndex(int nTimeout) {
    for (int i = 0; i < kTimeoutCount; ++i)
        if (kTimeouts[i] == nTimeout) return i;
    // A time-out that is not listed, such as 45000, falls back to entry 2, which is 90000 ms.
    return 2;
}

// An index out of range, such as -1 when nothing is selected, gives 0, which OnOK takes to mean no
// change.
int CConnectionPage::TimeoutOfIndex(int nIndex) { return nIndex >= 0 && nIndex < kTimeoutCount ? kTimeouts[nIndex] : 0; }

void CConnectionPage::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_TRANSFER_OPTIONS, m_btnTransfer);
    DDX_Control(pDX, IDC_ROOT_PATH, m_editRootPath);
    DDX_Control(pDX, IDC_BROWSE_ROOT, m_btnBrowseRoot);
    DDX_Control(pDX, IDC_TIMEOUT, m_comboTimeout);
    DDX_Control(pDX, IDC_SERVER_PORT, m_editPort);
    DDX_Control(pDX, IDC_SERVER_IP, m_editServer);
    DDX_Text(pDX, IDC_SERVER_IP, m_strServerIP);
    // m_nDataSrc is the radio button's place in its group, 0 for IDC_SOURCE_SERVER; layout treats
    // any nonzero value as local.
    DDX_Radio(pDX, IDC_SOURCE_SERVER, m_nDataSrc);
    DDX_Text(pDX, IDC_SERVER_PORT, m_strServerPort);
    DDX_CBIndex(pDX, IDC_TIMEOUT, m_nTimeoutIndex);
    DDX_Text(pDX, IDC_ROOT_PATH, m_strRootPath);
}

BOOL CConnectionPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    m_editServer.LimitText(16);
    m_editPort.LimitText(35);
    m_editRootPath.LimitText(MAX_PATH);
    layout(m_nDataSrc != 0);
    // The index reaches the combo box only through UpdateData(FALSE) below, after the list holds
    // its entries; a selection made on an empty list would find nothing.
    m_nTimeoutIndex = TimeoutIndex(GetTessarinApp()->m_prefs.m_nTimeout);
    for (int i = 0; i < kTimeoutCount; ++i) {
        CString text;
        text.LoadString(IDS_TIMEOUT_FIRST + i);
        m_comboTimeout.InsertString(i, text);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CConnectionPage::layout(bool bLocal) {
    m_editServer.EnableWindow(!bLocal);
    m_editPort.EnableWindow(!bLocal);
    m_comboTimeout.EnableWindow(!bLocal);
    m_btnTransfer.EnableWindow(!bLocal);
    m_editRootPath.EnableWindow(bLocal);
    m_btnBrowseRoot.EnableWindow(bLocal);
}

void CConnectionPage::switchMode() {
    // The radio buttons are read back and compared, so clicking the source already chosen leaves
    // the page unmodified.
    int before = m_nDataSrc;
    UpdateData(TRUE);
    if (m_nDataSrc != before) SetModified(TRUE);
}

void CConnectionPage::OnServerMode() {
    switchMode();
    layout(false);
}

void CConnectionPage::OnLocalMode() {
    switchMode();
    layout(true);
}

void CConnectionPage::OnOK() {
    UpdateData(TRUE);
    CPreferences& prefs = GetTessarinApp()->m_prefs;
    prefs.m_nDataSrc = (short)m_nDataSrc;
    prefs.m_strServerIP = m_strServerIP;
    prefs.m_strServerPort = m_strServerPort;
    // A time-out of 0, meaning no entry is selected, keeps the stored one.
    if (int ms = TimeoutOfIndex(m_nTimeoutIndex)) prefs.m_nTimeout = ms;
    RemoveTrailingBackslash(m_strRootPath);
    prefs.m_strRootPath = m_strRootPath;
    // The modified mark is cleared before the base class finishes, so the page no longer counts as
    // changed once its values are stored.
    SetModified(FALSE);
    CPropertyPage::OnOK();
}

void CConnectionPage::OnBrowseRoot() {
    CString path;
    // A cancelled browse leaves the edit untouched; setting the text raises EN_CHANGE, which marks
    // the page modified through OnChanged.
    if (BrowseForFolder(this, IDS_BROWSE_ROOT_TITLE, path)) m_editRootPath.SetWindowText(path);
}

void CConnectionPage::OnTransferOptions() {
    CDocTransferDlg dlg(this);
    // Only an accepted transfer dialog marks the page modified.
    if (dlg.DoModal() == IDOK) SetModified(TRUE);
}
