// CTessBrowserView: the browser form where collections are chosen, queries written and results
// listed. The search itself arrives with its own work.
#pragma once
#include "framework.h"

class CTessBrowserView : public CFormView {
    DECLARE_DYNCREATE(CTessBrowserView)
public:
    CTessBrowserView();
    void OnInitialUpdate() override;
    // The collection command: the collection dialog.
    void OnOpenCollections();
    void OnUpdateOpenCollections(CCmdUI* pCmdUI);
    void OnUpdateServerMessage(CCmdUI* pCmdUI);
    void OnUpdatePreferences(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    CListCtrl m_listResults;
    CString m_strStatus;
    CString m_strLastQuery;
    int m_bBusy = 0;
    int m_bRunning = 0;
};
