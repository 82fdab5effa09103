// CSupportMailDlg: the mail form: the sender, the document's particulars, the comment and to whom
// it goes (the support address, or addresses the user types).
#pragma once
#include "framework.h"

class CSupportMailDlg : public CDialog {
public:
    explicit CSupportMailDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnRecipientSupport();
    void OnRecipientSubmitter();
    void OnRecipientOthers();
    void OnTextChanged();
    // Sends only to a recipient with an address: otherwise says so and stays open with the text.
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

    CButton m_btnOK;
    CEdit m_editAddresses;
    CString m_strSender;
    CString m_strCollection;
    CString m_strDocument;
    CString m_strNumber;
    CString m_strComment;
    CString m_strSupport;
    CString m_strAddresses;
    int m_nRecipient = 1;

private:
    void onRecipient(int nID);
    // Whether the chosen recipient has an address: the support address set up, or a typed address
    // that is more than blanks.
    bool recipientHasAddress() const;
    // OK needs a sender, a comment and a recipient with an address.
    void updateOK();
    // Set once the controls are filled: their change notifications before that are the filling.
    bool m_bReady = false;
};

// CMailServerDlg: asks for the name of the SMTP server.
class CMailServerDlg : public CDialog {
public:
    explicit CMailServerDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    CString m_strServer;
};
