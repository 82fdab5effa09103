// CCollectionBrowserDlg: the dialog in which the user chooses the collections to search.
#pragma once
#include "framework.h"

class CCollectionBrowserDlg : public CDialog {
public:
    explicit CCollectionBrowserDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CListCtrl m_listCollections;
    CButton m_btnOK;
    CString m_strServerMessage;
};
