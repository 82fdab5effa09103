/*
 * Runs the mail form's Send button from its fields. Each edit change and each recipient click
 * reads the controls back into the members with UpdateData, and Send is enabled only while there
 * is a sender, a comment and an address for the chosen recipient. OnInitDialog reads the support
 * address from the machine-wide settings and starts with Support checked, the submitter choice
 * hidden and the typed-address box disabled. OnOK checks the recipient again before closing.
 * CMailServerDlg exchanges a single server name.
 */
#include "SupportMailDlg.h"
#include "Mailer.h"
#include "TessarinApp.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CSupportMailDlg, CDialog)
    ON_BN_CLICKED(IDC_MAIL_TO_SUPPORT, OnRecipientSupport)
    ON_BN_CLICKED(IDC_MAIL_TO_SUBMITTER, OnRecipientSubmitter)
    ON_BN_CLICKED(IDC_MAIL_TO_OTHERS, OnRecipientOthers)
    ON_EN_CHANGE(IDC_MAIL_SENDER, OnTextChanged)
    ON_EN_CHANGE(IDC_MAIL_COMMENT, OnTextChanged)
    ON_EN_CHANGE(IDC_MAIL_ADDRESSES, OnTextChanged)
END_MESSAGE_MAP()

CSupportMailDlg::CSupportMailDlg(CWnd* pParent) : CDialog(IDD_SUPPORT_MAIL, pParent) {}

void CSupportMailDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDC_MAIL_ADDRESSES, m_editAddresses);
    DDX_Text(pDX, IDC_MAIL_SENDER, m_strSender);
    DDX_Text(pDX, IDC_MAIL_COLLECTION, m_strCollection);
    DDX_Text(pDX, IDC_MAIL_DOCUMENT, m_strDocument);
    DDX_Text(pDX, IDC_MAIL_NUMBER, m_strNumber);
    DDX_Text(pDX, IDC_MAIL_COMMENT, m_strComment);
    DDX_Text(pDX, IDC_MAIL_ADDRESSES, m_strAddresses);
    // The radio index counts from IDC_MAIL_TO_SUPPORT in control order: 0 is support, 1 the
    // submitter and 2 the typed addresses, which is the numbering recipientHasAddress relies on.
    DDX_Radio(pDX, IDC_MAIL_TO_SUPPORT, m_nRecipient);
}

BOOL CSupportMailDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CTessarinApp* pApp = GetTessarinApp();
    pApp->SetKey(HKEY_LOCAL_MACHINE);
    m_strSupport = pApp->GetProfileStringA("Tessarin", "Support", "");
    // An installation without support address says so where the address would stand.
    CString shown = m_strSupport;
    // An address of only blanks counts as no address, so the form shows the message instead.
    if (IsBlankAddress(m_strSupport)) shown.LoadString(IDS_MAIL_NO_SUPPORT);
    SetDlgItemText(IDC_MAIL_SUPPORT_ADDRESS, shown);
    m_editAddresses.EnableWindow(FALSE);
    m_btnOK.EnableWindow(FALSE);
    ::CheckDlgButton(m_hWnd, IDC_MAIL_TO_SUPPORT, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_MAIL_TO_SUBMITTER, BST_UNCHECKED);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_MAIL_TO_SUBMITTER), SW_HIDE);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_MAIL_TO_SUPPORT));
    m_bReady = true;
    // FALSE keeps the focus set above; TRUE would let the dialog move it to its first control.
    return FALSE;
}

bool CSupportMailDlg::recipientHasAddress() const {
    switch (m_nRecipient) {
    case 0: return !IsBlankAddress(m_strSupport);
    case 2:
        // One entry that is more than blanks is enough to send, however many blank entries
        // surround it.
        for (const CString& address : SplitAddresses(m_strAddresses))
            if (!IsBlankAddress(address)) return true;
        return false;
    default: return true;   // the submitter's address comes with the document
    }
}

void CSupportMailDlg::updateOK() {
    m_btnOK.EnableWindow(!m_strSender.IsEmpty() && !m_strComment.IsEmpty() && recipientHasAddress());
}

void CSupportMailDlg::OnOK() {
    // A failed exchange has already shown its validation message, and the dialog stays open.
    if (!UpdateData(TRUE)) return;
    if (!recipientHasAddress()) {
        // Enter reaches here with Send disabled: what was written stays in the form.
        AfxMessageBox(IDS_MAIL_NO_RECIPIENT, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(::GetDlgItem(m_hWnd, m_nRecipient == 2 ? IDC_MAIL_ADDRESSES : IDC_MAIL_TO_OTHERS));
        return;
    }
    EndDialog(IDOK);
}

void CSupportMailDlg::onRecipient(int nID) {
    UpdateData(TRUE);
    updateOK();
    // updateOK has already used the recipient read above; the address box is editable only while
    // Others is chosen.
    m_editAddresses.EnableWindow(nID == IDC_MAIL_TO_OTHERS);
}

void CSupportMailDlg::OnRecipientSupport() { onRecipient(IDC_MAIL_TO_SUPPORT); }
void CSupportMailDlg::OnRecipientSubmitter() { onRecipient(IDC_MAIL_TO_SUBMITTER); }
void CSupportMailDlg::OnRecipientOthers() { onRecipient(IDC_MAIL_TO_OTHERS); }

void CSupportMailDlg::OnTextChanged() {
    if (!m_bReady) return;
    UpdateData(TRUE);
    updateOK();
}

CMailServerDlg::CMailServerDlg(CWnd* pParent) : CDialog(IDD_MAIL_SERVER, pParent) {}

void CMailServerDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_MAIL_SERVER_NAME, m_strServer); }
