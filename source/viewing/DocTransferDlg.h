// CDocTransferDlg: how the external viewer gets documents from the document server: copied into
// the cache folder, or opened in place below a folder the workstation shares with the server.
#pragma once
#include "framework.h"

class CDocTransferDlg : public CDialog {
public:
    explicit CDocTransferDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Stores the mode and the folder (without one trailing backslash) into the settings.
    void OnOK() override;
    void OnCopyMode();
    void OnInPlaceMode();
    void OnBrowse();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

    CButton m_btnBrowse;
    CEdit m_editPath;
    int m_nTransferMode;
    CString m_strPath;

private:
    void enablePath(BOOL bEnable);
};
