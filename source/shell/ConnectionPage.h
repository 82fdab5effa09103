// CConnectionPage: where documents come from, the document server over TCP (its address, port
// and request time-out, and how the external viewer gets its documents) or a local collection
// folder.
#pragma once
#include "framework.h"

class CConnectionPage : public CPropertyPage {
    DECLARE_DYNAMIC(CConnectionPage)
public:
    explicit CConnectionPage(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnServerMode();
    void OnLocalMode();
    void OnBrowseRoot();
    void OnTransferOptions();
    void OnChanged() { SetModified(TRUE); }
    DECLARE_MESSAGE_MAP()

    // The index of the time-out list for a time-out in milliseconds (2 for one not listed), and
    // the milliseconds of an index (0 for none).
    static int TimeoutIndex(int nTimeout);
    static int TimeoutOfIndex(int nIndex);

    CButton m_btnTransfer;
    CEdit m_editRootPath;
    CButton m_btnBrowseRoot;
    CComboBox m_comboTimeout;
    CEdit m_editPort;
    CEdit m_editServer;
    CString m_strServerIP;
    int m_nDataSrc;
    CString m_strServerPort;
    int m_nTimeoutIndex = -1;
    CString m_strRootPath;

private:
    // Reads the controls back, marks the page modified when the source changed, lays it out.
    void switchMode();
    void layout(bool bLocal);
};
