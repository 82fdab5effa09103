// CLoginDlg: asks for the user name and password for the document server.
#pragma once
#include "framework.h"

class CLoginDlg : public CDialog {
public:
    explicit CLoginDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTextChanged();
    void OnPreferencesButton();
    DECLARE_MESSAGE_MAP()

    CButton m_btnOK;
    CButton m_btnCancel;
    CEdit m_editUserName;
    CEdit m_editPassword;
    CString m_strPassword;
    CString m_strUserName;
};
