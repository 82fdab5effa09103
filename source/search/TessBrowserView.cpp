#include "TessBrowserView.h"
#include "CollectionBrowserDlg.h"
#include "FormViewChildFrame.h"
#include "TessarinApp.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CTessBrowserView, CFormView)

BEGIN_MESSAGE_MAP(CTessBrowserView, CFormView)
    ON_COMMAND(ID_OPEN_COLLECTIONS, OnOpenCollections)
    ON_UPDATE_COMMAND_UI(ID_OPEN_COLLECTIONS, OnUpdateOpenCollections)
    ON_UPDATE_COMMAND_UI(ID_SERVER_MESSAGE, OnUpdateServerMessage)
    ON_UPDATE_COMMAND_UI(ID_PREFERENCES, OnUpdatePreferences)
END_MESSAGE_MAP()

CTessBrowserView::CTessBrowserView() : CFormView(IDD_BROWSER_FORM) {}

void CTessBrowserView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    CFormViewChildFrame::RecordLayout(this);
    if (!m_listResults.m_hWnd) m_listResults.SubclassDlgItem(IDC_RESULTS, this);
    m_listResults.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    ResizeParentToFit();
    static const struct { UINT text; int format; int width; } columns[] = {
        {5159, LVCFMT_CENTER, 65}, {5160, LVCFMT_LEFT, 100}, {5161, LVCFMT_CENTER, 60}, {5162, LVCFMT_LEFT, 101}, {5163, LVCFMT_LEFT, 65}};
    int i = 0;
    for (const auto& c : columns) {
        CString text;
        text.LoadString(c.text);
        m_listResults.InsertColumn(i++, text, c.format, c.width);
    }
    m_strStatus.LoadString(5063);
    SetDlgItemText(IDC_STATUS, m_strStatus);
    for (int id : {IDC_CONNECTOR1, IDC_CONNECTOR2, IDC_CONNECTOR3, IDC_FIELD1, IDC_FIELD2, IDC_FIELD3, IDC_FIELD4})
        ::SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, 0, 0);
}

void CTessBrowserView::OnOpenCollections() {
    CWaitCursor wait;
    CCollectionBrowserDlg dlg(this);
    dlg.DoModal();
}

void CTessBrowserView::OnUpdateOpenCollections(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy); }

void CTessBrowserView::OnUpdateServerMessage(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!m_bBusy && GetTessarinApp()->m_prefs.m_nDataSrc == 0);
}

void CTessBrowserView::OnUpdatePreferences(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bBusy); }
