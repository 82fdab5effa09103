// CViewerPage: how documents are shown: the document window's size, the page a document opens
// at, the hosted viewer or an external viewer program, and where program and plug-in folder
// come from.
#pragma once
#include "framework.h"

class CViewerPage : public CPropertyPage {
    DECLARE_DYNAMIC(CViewerPage)
public:
    explicit CViewerPage(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void OnWindowSizeFixed();
    void OnWindowSizeCustom();
    void OnViewingMethod();
    void OnAutoLookup();
    void OnBrowseHelper();
    void OnBrowsePlugin();
    // Only the user's changes count: filling the controls as the page opens changes nothing.
    void OnChanged() {
        if (m_bFilled) SetModified(TRUE);
    }
    DECLARE_MESSAGE_MAP()

    CEdit m_editHelper;
    CEdit m_editPlugin;
    CButton m_btnBrowseHelper;
    CButton m_btnBrowsePlugin;
    CButton m_checkAutoLookup;
    CEdit m_editHeight;
    CEdit m_editWidth;
    int m_nHeight;
    int m_nZoomIndex = 0;
    int m_nWindowSize;
    int m_nViewingMethod;
    int m_nWidth;
    int m_nOpenTo;
    CString m_strHelperName;
    CString m_strPluginLoc;
    int m_nAutoLookup;

private:
    // Reads the controls back and marks the page modified when *pValue changed meanwhile.
    void readBack(const int* pValue);
    void enableSize(BOOL bEnable);
    // The automatic lookup's layout; the page is modified by a click on the box, or when the
    // lookup ran as the page opened (it rewrote the viewer's settings).
    void autoLookup(bool bClicked);
    bool m_bFilled = false;
};
